#include "symbolic/symbolic_mode.h"

#include "console/console_output.h"
#include "console/keyboard.h"
#include "platform/break_signal.h"
#include "platform/wait.h"
#include "symbolic/line_editor.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/link_watch.h"
#include "terminal/loop_keys.h"
#include "terminal/program_runs.h"
#include "terminal/screens.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

namespace {

constexpr int kNothingTaken = -1;
// An idle pass sleeps in poll() until a key or a byte comes; the bound only covers a
// signal that lands just before the poll begins.
constexpr int kIdleWakeMs = 1000;

void end_line() {
  command_line[line_cursor] = '\0';
  if (line_cursor == 0) {
    send_line_end();
    return;
  }
  dispatch_command_line();
  line_cursor = 0;
}

// Acts on one key; returns false when symbolic mode is to be left for native mode.
bool act_on_key(int key) {
  if (run_side_function(key)) return true;
  switch (key) {
    case CNTL_N:
      native_requested = 1;
      return false;
    case CNTL_H:
      browse_documentation();
      send_line_end();
      return true;
    case kDelete:  // the Backspace key of a Linux terminal; 8 stays CNTL_H
      erase_line_char();
      return true;
    case CR:
      end_line();
      return true;
    default:
      // CNTL_X is dropped by the editor and ends the loop at the top of the next pass.
      accept_line_char(key);
      return true;
  }
}

}  // namespace

void enter_symbolic_mode() {
  line_cursor = 0;
  if (symbol_table == nullptr) symbols_reload();
  symbolic_loop();
}

void symbolic_loop() {
  show_help_screen();
  if (!link_is_open) link_open();
  send_line_end();

  int last_taken = kNothingTaken;
  for (;;) {
    // A termination request ends symbolic mode as CNTL_X does: native_requested stays 0.
    if (last_taken == CNTL_X || termination_requested()) return;
    link_watch();
    // Every '>' of the EVM, its prompt, is shown as '$'.
    bool found = show_received_run(true, &last_taken) > 0;
    if (break_pending) {
      break_pending = 0;
      send_line_end();
    }
    if (!key_available()) {
      if (!found) wait_for_activity(evm_port, kIdleWakeMs);
      continue;
    }
    last_taken = read_key();
    if (!act_on_key(last_taken)) return;
  }
}
