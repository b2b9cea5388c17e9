// A small scripted EVM monitor for the memory command tests (on the fakes, or on the
// end-to-end harness's line): it echoes what it is sent,
// answers "md A [B]" with a dump of its memory and "mm A" with one line per address,
// storing the bytes it is given, and prompts with ">" as the real monitor does.
#pragma once

#include <cstdint>
#include <string>

#include "support/fake_seams.h"

class FakeMonitor {
 public:
  // Answers every byte the program sends on the next link that opens.
  explicit FakeMonitor(FakeSeams& fakes);
  // A monitor for another line: answer() gives what it sends back for each byte.
  FakeMonitor() = default;
  std::string answer(uint8_t byte);
  uint8_t memory[0x10000] = {};
  // Lines (ended by CR or, in memory modify, by ".") still to be answered; after that
  // the monitor takes bytes but never answers. Negative: no limit.
  int answers_left = -1;
  // When set, the whole answer to an md line (nothing echoed, no line end added).
  std::string md_reply;
  // The bytes received, with "[>]" wherever the monitor sent its prompt.
  std::string transcript;
  // The fake clock's time when the last byte arrived (with the fakes only).
  int64_t last_byte_ms = 0;

 private:
  void take(uint8_t byte);
  bool answers();
  void end_line();
  void command_line(const std::string& text);
  void send(const std::string& text);
  FakeClock* clock_ = nullptr;
  std::string answer_;
  std::string line_;
  bool modifying_ = false;
  uint16_t address_ = 0;
};
