#include "terminal/native_loop.h"

#include "console/keys.h"
#include "symbolic/symbolic_mode.h"
#include "terminal/link/board_run.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"
#include "terminal/loop/mode_loop.h"
#include "terminal/loop/screens.h"

namespace {

// The line typed to the board in native mode, as far as it tells whether the line
// starts the user's program: its first two characters after leading blanks.
struct NativeLineState {
  char first = 0;        // the line's first character, 0 while none
  bool one_word = true;  // nothing but blanks follows it so far, or a blank came first
  int length = 0;        // characters typed into the line, erases taken off
};

NativeLineState typed;

bool is_run_word(char c) {
  return c == 'g' || c == 'G' || c == 'p' || c == 'P' || c == 't' || c == 'T';
}

// Follows the keys that go to the board: a g, p or t line ended by CR starts a run.
void follow_typed_key(int key) {
  if (key == CR) {
    if (typed.length > 0 && is_run_word(typed.first) && typed.one_word) board_run_begin("");
    typed = NativeLineState{};
  } else if (key == kBackspace) {
    // The board's erase: what the line holds can no longer be told cheaply; a line
    // erased to nothing starts afresh.
    if (typed.length > 0 && --typed.length == 0) typed = NativeLineState{};
  } else if (key >= 0x20 && key < 0x7F) {
    if (typed.length == 0 && key == ' ') return;  // the monitor skips leading blanks
    if (typed.length == 0)
      typed.first = static_cast<char>(key);
    else if (typed.length == 1 && key != ' ')
      typed.one_word = false;
    ++typed.length;
  }
}

// Acts on one key; returns false when the loop is to end.
bool act_on_key(int key) {
  if (run_side_function(key)) return true;
  switch (key) {
    case CNTL_X:
      return false;
    case CNTL_N:
      native_requested = 0;
      enter_symbolic_mode();
      if (native_requested == 0) return false;
      help_and_line_end();
      return true;
    case kDelete:  // the Backspace key of a Linux terminal
      key = kBackspace;
      [[fallthrough]];
    default:
      // Backspace goes to the board as 8 like any key, so the board's line and the
      // screen, which shows the board's echo, always agree.
      follow_typed_key(key);
      link_send_char(evm_port, key);
      // A typed key leaves at once, as through a plain terminal.
      if (evm_port) evm_port->flush_transmit();
      return true;
  }
}

}  // namespace

void native_loop() {
  typed = NativeLineState{};
  run_mode_loop(kUnchangedDisplay, act_on_key, link_send_line_end);
}
