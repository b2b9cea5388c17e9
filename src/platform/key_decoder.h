// Turns the bytes that a Linux terminal sends for the keyboard into PC key codes: an
// ordinary byte is its own code, a recognised escape sequence becomes the two codes
// 0 and the scan code, a lone ESC is 27, a lone NUL is the PC's Ctrl-@ (0 and 3), and
// whatever else a terminal sends after an ESC is swallowed whole: unknown keys, the
// terminal's answers to queries (CSI sequences with private or intermediate bytes), mouse
// reports (X10, SGR and urxvt forms) and OSC, DCS, APC, PM and SOS strings up to their
// terminator (BEL or ESC \).
#pragma once

#include <cstddef>
#include <cstdint>

class KeyDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence.
  static constexpr int kEscapeWaitMs = 30;
  // How long a sequence under way waits for its next byte before it is dropped.
  static constexpr int kSequenceGapMs = 100;
  // The most bytes one swallowed sequence or string may have; the decoder goes back to
  // plain keys after that many.
  static constexpr size_t kMaxSwallowed = 65536;
  // The most codes one feed() appends.
  static constexpr int kMaxCodes = 3;

  // Feeds one byte; the codes it completes are appended to out (at most kMaxCodes), and
  // the number appended is returned. A control byte (other than ESC, and BEL inside a
  // string) that comes in the middle of a sequence ends the sequence and is a key of its
  // own: the terminal never puts one there, so the user typed it.
  int feed(uint8_t byte, int* out);

  // True while a sequence has begun and is not complete; the caller waits wait_ms() for
  // more bytes and then calls timeout().
  bool pending() const { return state_ != State::kGround; }
  // How long the pending sequence may wait for its next byte (0 when none is pending).
  int wait_ms() const;

  // No further byte came in time: a lone ESC becomes 27; an unfinished longer sequence
  // is dropped. Returns the number of codes appended to out (0 or 1).
  int timeout(int* out);

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kMouse, kString, kStringEscape };
  int feed_escape(uint8_t byte, int* out);
  int feed_csi(uint8_t byte, int* out);
  int feed_ss3(uint8_t byte, int* out);
  int feed_linux_function(uint8_t byte, int* out);
  int feed_string(uint8_t byte, int* out);
  int finish(int* out);
  int abort_with_control(uint8_t byte, int* out);
  void keep(uint8_t byte);
  void begin(State state);

  static constexpr size_t kMaxKept = 16;  // longer than any key's sequence
  State state_ = State::kGround;
  uint8_t kept_[kMaxKept] = {};  // the sequence after its ESC, as far as a key may go
  size_t kept_length_ = 0;
  size_t swallowed_ = 0;  // bytes of the sequence so far
  int mouse_bytes_left_ = 0;
};
