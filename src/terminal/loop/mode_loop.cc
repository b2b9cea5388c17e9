#include "terminal/loop/mode_loop.h"

#include <cstdint>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/notice_lines.h"
#include "forms/file_names_form.h"
#include "platform/break_signal.h"
#include "terminal/download/download.h"
#include "terminal/link/link_watch.h"
#include "terminal/link/program_state.h"
#include "terminal/link/received_bytes.h"
#include "terminal/link/serial_link.h"
#include "terminal/loop/program_runs.h"
#include "terminal/loop/screens.h"

namespace {
constexpr int kNothingTaken = -1;
// An idle pass sleeps in poll() until something arrives; this bound only guards
// against a signal that lands just before the poll begins.
constexpr int kIdleWakeMs = 1000;
}  // namespace

void help_and_line_end() {
  show_help_screen();
  write_notice_lines(true);
  link_send_line_end();
}

bool run_side_function(int key) {
  switch (key) {
    case CNTL_F:
      file_names_form();
      help_and_line_end();
      return true;
    case CNTL_T:
      download_srecords();
      link_send_line_end();
      return true;
    case CNTL_D:
      shell_to_dos();
      help_and_line_end();
      return true;
    case CNTL_B:
      browse_selected_file();
      link_send_line_end();
      return true;
    case ESC:
      help_and_line_end();
      return true;
    default:
      return false;
  }
}

void run_mode_loop(const BoardDisplay& display, bool (*act_on_key)(int key), void (*on_break)(),
                   void (*on_quiet)()) {
  show_help_screen();
  if (!link_is_open) link_open();
  write_notice_lines(true);
  link_send_line_end();

  int last_taken = kNothingTaken;
  for (;;) {
    if (last_taken == CNTL_X || termination_requested()) return;
    link_watch();
    bool found = show_received_run(display, &last_taken) > 0;
    int due = write_due_text(display);
    if (break_pending) {
      break_pending = 0;
      on_break();
    }
    if (!key_available()) {
      if (!found && on_quiet) on_quiet();
      if (!found) link_idle_wait(due >= 0 && due < kIdleWakeMs ? due : kIdleWakeMs);
      continue;
    }
    last_taken = read_key();
    if (!act_on_key(last_taken)) return;
  }
}
