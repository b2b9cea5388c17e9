// What the EVM answered to a download: the monitor's refusal of the file (its load
// error, an ILLEGAL line) and whether its prompt came after the last record it echoed.
// The download hands it every byte it shows.
#pragma once

#include <cstdint>
#include <string>

class DownloadAnswer {
 public:
  void take(uint8_t byte);
  // The first line of the board's that refused the file ("LOAD ERROR - RETRY", a line
  // that begins with ILLEGAL), the line under way included; empty when none did.
  std::string refusal() const;
  // True when the monitor's prompt came after the last S-record echoed (or after all
  // that came, when no record was echoed).
  bool prompt_after_records() const { return prompt_seen_; }

 private:
  void end_line();
  std::string line_;     // the line under way, up to kLongestLine bytes
  std::string refusal_;  // the first line that refused the file
  bool prompt_seen_ = false;
};
