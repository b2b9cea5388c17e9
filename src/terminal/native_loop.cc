#include "terminal/native_loop.h"

#include "console/keys.h"
#include "symbolic/symbolic_mode.h"
#include "terminal/loop/mode_loop.h"
#include "terminal/link/program_state.h"
#include "terminal/loop/screens.h"
#include "terminal/link/serial_link.h"

namespace {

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
      link_send_char(evm_port, key);
      // A typed key leaves at once, as through a plain terminal.
      if (evm_port) evm_port->flush_transmit();
      return true;
  }
}

}  // namespace

void native_loop() { run_mode_loop(kUnchangedDisplay, act_on_key); }
