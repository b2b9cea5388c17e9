#include "terminal/native_loop.h"

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "forms/file_names_form.h"
#include "platform/break_signal.h"
#include "platform/wait.h"
#include "symbolic/symbolic_mode.h"
#include "terminal/download.h"
#include "terminal/program_runs.h"
#include "terminal/program_state.h"
#include "terminal/screens.h"
#include "terminal/serial_link.h"

namespace {

constexpr int kNothingTaken = -1;
// An idle pass sleeps in poll() until something arrives; this bound only guards
// against a signal that lands just before the poll begins.
constexpr int kIdleWakeMs = 1000;
// How many received bytes one pass may show at most.
constexpr size_t kRunLength = 256;

void send_line_end() {
  link_send_char(evm_port, CR);
  link_send_char(evm_port, LF);
}

void help_and_line_end() {
  show_help_screen();
  send_line_end();
}

void local_erase() {
  cursor_left(1);
  console_put_char(' ');
  cursor_left(1);
}

// Acts on one key; returns false when the loop is to end.
bool act_on_key(int key) {
  switch (key) {
    case CNTL_X:
      return false;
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
    case CNTL_B:
      browse_selected_file();
      send_line_end();
      return true;
    case ESC:
      help_and_line_end();
      return true;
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
    // A pass shows what waits, up to a run of bytes; a 0x18 ends the run, so it is
    // the last value taken when no key follows.
    uint8_t received[kRunLength];
    size_t count = link_poll_chars(evm_port, received, sizeof received);
    bool found = count > 0;
    if (found) {
      last_taken = received[count - 1];
      console_write(reinterpret_cast<const char*>(received), count);
      // The burst has been taken as far as it has come: on to the screen with it, as
      // a terminal does, so screen and line work side by side.
      if (count < sizeof received) console_flush();
    }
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
