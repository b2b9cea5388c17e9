#include "terminal/native_loop.h"

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/break_signal.h"
#include "platform/wait.h"
#include "symbolic/symbolic_mode.h"
#include "terminal/link_watch.h"
#include "terminal/loop_keys.h"
#include "terminal/program_state.h"
#include "terminal/screens.h"
#include "terminal/serial_link.h"

namespace {

constexpr int kNothingTaken = -1;
// An idle pass sleeps in poll() until something arrives; this bound only guards
// against a signal that lands just before the poll begins.
constexpr int kIdleWakeMs = 1000;

void local_erase() {
  cursor_left(1);
  console_put_char(' ');
  cursor_left(1);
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
    case kBackspace:
    case kDelete:
      local_erase();
      return true;
    default:
      link_send_char(evm_port, key);
      // A typed key leaves at once, as through a plain terminal.
      if (evm_port) evm_port->flush_transmit();
      return true;
  }
}

}  // namespace

void native_loop() {
  show_help_screen();
  if (!link_is_open) link_open();
  send_line_end();

  int last_taken = kNothingTaken;
  for (;;) {
    if (last_taken == CNTL_X || termination_requested()) return;
    link_watch();
    bool found = show_received_run(false, &last_taken) > 0;
    if (break_pending) {
      send_line_end();
      break_pending = 0;
    }
    if (!key_available()) {
      if (!found) wait_for_activity(evm_port, kIdleWakeMs);
      continue;
    }
    last_taken = read_key();
    if (!act_on_key(last_taken)) return;
  }
}
