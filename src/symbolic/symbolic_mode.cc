#include "symbolic/symbolic_mode.h"

#include "console/console_output.h"
#include "console/keyboard.h"
#include "forms/file_names_form.h"
#include "platform/break_signal.h"
#include "platform/wait.h"
#include "symbolic/line_editor.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/download.h"
#include "terminal/program_runs.h"
#include "terminal/program_state.h"
#include "terminal/screens.h"
#include "terminal/serial_link.h"

namespace {

constexpr int kNothingTaken = -1;
constexpr int kPrompt = '>';
constexpr int kShownPrompt = '$';
// An idle pass sleeps in poll() until a key or a byte comes; the bound only covers a
// signal that lands just before the poll begins.
constexpr int kIdleWakeMs = 1000;

void send_line_end() {
  link_send_char(evm_port, CR);
  link_send_char(evm_port, LF);
}

void help_and_line_end() {
  show_help_screen();
  send_line_end();
}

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
  switch (key) {
    case CNTL_F:
      file_names_form();
      help_and_line_end();
      return true;
    case CNTL_T:
      download_srecords();
      send_line_end();
      return true;
    case CNTL_D:
      shell_to_dos();
      help_and_line_end();
      return true;
    case ESC:
      help_and_line_end();
      return true;
    case CNTL_B:
      browse_selected_file();
      send_line_end();
      return true;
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
    bool found = false;
    uint16_t word = link_poll_char(evm_port);
    if (!(word & SerialKit::kNothingReceived)) {
      last_taken = word & 0xFF;
      console_put_char(last_taken == kPrompt ? kShownPrompt : last_taken);
      found = true;
    }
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
