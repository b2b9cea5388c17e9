// The EVM's end of a pseudo-terminal read the way a UART at the other end takes the line:
// at most `bytes_per_second`, a look that comes late keeps the schedule, an idle line saves
// up no time. A test EVM that reads like a board, not one that drains the line at once.
#pragma once

#include <cstdint>
#include <string>

class PacedLine {
 public:
  PacedLine(int fd, int bytes_per_second);
  // Takes what the line has carried since the last look, never more than its pace allows;
  // echoes it first when echo is set (the monitor echoes a load).
  std::string take();
  // Writes bytes to the program, as the EVM sends them.
  void send(const std::string& bytes);
  bool echo = false;

 private:
  int fd_;
  int64_t byte_ns_;
  int64_t next_ns_ = 0;  // when the next byte may be taken
};
