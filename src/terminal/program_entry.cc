#include "terminal/program_entry.h"

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/screen_record.h"
#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/terminal_mode.h"
#include "platform/wait.h"
#include "settings/settings_file.h"
#include "symbolic/symbolic_mode.h"
#include "symbols/symbol_file.h"
#include "terminal/native_loop.h"
#include "terminal/program_options.h"
#include "terminal/program_state.h"
#include "terminal/screens.h"
#include "terminal/serial_link.h"

namespace {

// How long the size notice stays before the first screen replaces it (a key cuts it
// short).
constexpr int kSizeNoticeMs = 2000;

// The screens are laid out for 80 by 25; a smaller terminal is told so once, and the
// notice stays long enough to be read before the first screen clears it.
void notice_small_terminal() {
  int rows = 0, columns = 0;
  if (!terminal_size(&rows, &columns)) return;
  if (rows >= kScreenRows && columns >= kScreenColumns) return;
  console_printf("\nThis terminal is %dx%d; the screens of vok need %d columns by %d rows.\n",
                 columns, rows, kScreenColumns, kScreenRows);
  Clock* clock = seams().clock;
  int64_t deadline = clock->now_ms() + kSizeNoticeMs;
  for (;;) {
    if (key_available()) {
      read_key();
      return;
    }
    int64_t left = deadline - clock->now_ms();
    if (left <= 0 || termination_requested()) return;
    wait_for_key_activity(static_cast<int>(left));
  }
}

void shut_down() {
  link_close();
  show_signoff_screen();
  settings_save();
  symbols_discard();
  console_flush();
  terminal_hand_back();
  restore_signal_handlers();
}

}  // namespace

namespace {

// Acts on what the command line asks for when it is not a session: the exit status,
// or -1 to go on. Neither the terminal nor a port nor vok.prf has been touched.
int answer_without_session(ProgramRequest request) {
  switch (request) {
    case ProgramRequest::kShowHelp:
      print_usage();
      break;
    case ProgramRequest::kShowVersion:
      console_write("vok " VOK_VERSION "\n");
      break;
    case ProgramRequest::kBadArguments:
      return kBadArgumentsStatus;
    case ProgramRequest::kBadPort:
      return kBadPortStatus;
    case ProgramRequest::kRun:
      return -1;
  }
  console_flush();
  return 0;
}

}  // namespace

int run_vok(int argc, char** argv) {
  int status = answer_without_session(read_program_options(argc, argv));
  if (status >= 0) return status;
  // Whatever way the program ends, the symbols it holds go back, as at shut-down.
  set_exit_step(symbols_discard);
  install_signal_handlers(&break_pending);
  terminal_enter_raw();
  set_screen_redraw(redraw_recorded_screen);
  notice_small_terminal();
  settings_load();
  enter_symbolic_mode();
  if (native_requested != 0) native_loop();
  shut_down();
  return 0;
}
