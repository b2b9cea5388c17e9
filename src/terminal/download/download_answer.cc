#include "terminal/download/download_answer.h"

namespace {

// A line of the monitor's is short; an echo longer than this is cut for the look.
constexpr size_t kLongestLine = 120;

bool refuses(const std::string& line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  return line.find("LOAD ERROR") != std::string::npos || line.compare(start, 7, "ILLEGAL") == 0;
}

}  // namespace

void DownloadAnswer::take(uint8_t byte) {
  if (byte == '\r' || byte == '\n') {
    end_line();
    return;
  }
  if (byte == '>') prompt_seen_ = true;
  if (byte == 'S' && line_.empty()) prompt_seen_ = false;  // a record's echo begins
  if (line_.size() < kLongestLine) line_.push_back(static_cast<char>(byte));
}

void DownloadAnswer::end_line() {
  if (refusal_.empty() && refuses(line_)) refusal_ = line_;
  line_.clear();
}

std::string DownloadAnswer::refusal() const {
  if (refusal_.empty() && refuses(line_)) return line_;
  return refusal_;
}
