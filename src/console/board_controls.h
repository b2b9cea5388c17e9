// What of the board's control sequences reaches the user's terminal. The board (or a
// serial server, or the firmware on it) must not reach past the screen: set the
// window's title or the clipboard, switch the keys or the mouse to another mode, make
// the terminal answer as if typed. So the string sequences (OSC, DCS, APC, PM, SOS) are
// dropped whole, and of the other sequences only those pass that draw on the screen:
//   both modes   CSI A B C D E F G H f d (cursor placing), J K (erase), m (colours)
//   native mode  also CSI L M @ P X S T r s u ` a e I Z (lines, characters, scrolling,
//                saving the cursor, tabs), CSI ?25h and ?25l (cursor shown, hidden),
//                ESC 7 8 D E M (cursor saved, restored, index, next line, reverse
//                index) and ESC ( x, ESC ) x (character sets, for line drawing)
// Everything else from ESC to the sequence's end is dropped, and so are ENQ (whose
// answer the terminal would type) and the C1 controls, raw or UTF-8 encoded. Plain text,
// UTF-8 and the other C0 controls pass unchanged. A sequence may come in pieces: what
// is begun is kept (at most kLongestSequence bytes) until it ends.
#pragma once

#include <cstddef>
#include <cstdint>

enum class BoardControls { kSymbolic, kNative };

class BoardControlFilter {
 public:
  static constexpr size_t kLongestSequence = 32;

  explicit BoardControlFilter(BoardControls mode) : mode_(mode) {}
  // The bytes to show for count bytes of the board's: either bytes itself (nothing to
  // drop, the usual case) or out, which must hold count + kLongestSequence bytes.
  // *shown gets how many.
  const uint8_t* filter(const uint8_t* bytes, size_t count, uint8_t* out, size_t* shown);
  // Forgets a sequence begun (a new mode, a new run).
  void reset();

 private:
  enum class State : uint8_t {
    kText,
    kUtf8Lead,  // after 0xC2: a C1 control may follow, UTF-8 encoded
    kEscape,    // after ESC
    kEscapeIntermediate,
    kCsi,
    kString,        // inside OSC, DCS, APC, PM or SOS: dropped
    kStringEscape,  // ESC inside one: ST if a '\' follows
  };
  // Takes one byte outside the fast path; writes what is shown to out.
  void step(uint8_t byte, uint8_t** out);
  void step_text(uint8_t byte, uint8_t** out);
  void step_escape(uint8_t byte, uint8_t** out);
  void step_csi(uint8_t byte, uint8_t** out);
  bool keep_sequence_byte(uint8_t byte, uint8_t** out);
  void end_sequence(bool shown, uint8_t** out);
  bool csi_passes(uint8_t final_byte) const;

  BoardControls mode_;
  State state_ = State::kText;
  uint8_t continuation_ = 0;  // UTF-8 continuation bytes still due
  uint8_t sequence_[kLongestSequence];
  size_t length_ = 0;
  bool too_long_ = false;
};
