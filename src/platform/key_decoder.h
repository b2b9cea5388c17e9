// Turns the bytes that a Linux terminal sends for the keyboard into PC key codes: an
// ordinary byte is its own code, a recognised escape sequence becomes the two codes
// 0 and the scan code, a lone ESC is 27, and an unknown sequence is swallowed whole.
#pragma once

#include <cstddef>
#include <cstdint>

class KeyDecoder {
 public:
  // Feeds one byte; the codes it completes are appended to out (at most 3), and the
  // number appended is returned.
  int feed(uint8_t byte, int* out);

  // True while a sequence has begun and is not complete; the caller waits about 30 ms
  // for more bytes and then calls timeout().
  bool pending() const { return length_ > 0; }

  // No further byte came in time: a lone ESC becomes 27; an unfinished longer sequence
  // is dropped. Returns the number of codes appended to out (0 or 1).
  int timeout(int* out);

 private:
  int finish(int* out);
  static constexpr size_t kMaxSequence = 16;
  uint8_t sequence_[kMaxSequence] = {};
  size_t length_ = 0;
};

// The scan code of a complete escape sequence (without its ESC), or 0 when the
// sequence is not in the table.
int scan_code_of_sequence(const char* sequence, size_t length);
