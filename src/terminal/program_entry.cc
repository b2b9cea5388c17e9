#include "terminal/program_entry.h"

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/screen_record.h"
#include "console/session_log.h"
#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/terminal_mode.h"
#include "platform/wait.h"
#include "settings/settings_file.h"
#include "symbolic/command_history.h"
#include "symbolic/nearest_symbol.h"
#include "symbolic/symbolic_mode.h"
#include "symbols/symbol_file.h"
#include "terminal/batch_run.h"
#include "terminal/native_loop.h"
#include "terminal/program_options.h"
#include "terminal/program_state.h"
#include "terminal/screens.h"
#include "terminal/serial_link.h"

namespace {

// How long a notice at start stays before the first screen replaces it (a key cuts it
// short).
constexpr int kNoticeMs = 2000;

// A notice at start stays long enough to be read before the first screen clears it.
void let_notice_stand() {
  Clock* clock = seams().clock;
  int64_t deadline = clock->now_ms() + kNoticeMs;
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

// The screens are laid out for 80 by 25; a smaller terminal is told so once.
void notice_small_terminal() {
  int rows = 0, columns = 0;
  if (!terminal_size(&rows, &columns)) return;
  if (rows >= kScreenRows && columns >= kScreenColumns) return;
  console_printf("\nThis terminal is %dx%d; the screens of vok need %d columns by %d rows.\n",
                 columns, rows, kScreenColumns, kScreenRows);
  let_notice_stand();
}

// --log: a log that cannot be written is told once, and the session goes on without it.
void start_session_log() {
  const std::string& path = program_options().log_file;
  if (path.empty()) return;
  std::string message;
  if (session_log_start(path.c_str(), &message)) return;
  console_printf("\n%s\n", message.c_str());
  let_notice_stand();
}

// Whatever way the program ends, what it holds goes back, as at shut-down.
void release_at_exit() {
  symbols_discard();
  reset_nearest_symbol();  // what is worked out from the symbols goes with them
  session_log_stop();
}

void shut_down() {
  link_close();
  // The notice follows the saves, so that it can say whether the settings were kept.
  int error = 0;
  bool kept = settings_save(&error);
  int history_error = 0;
  history_save(&history_error);
  show_signoff_screen(kept, error, history_error);
  release_at_exit();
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
  if (program_options().batch) return run_batch(program_options());
  set_exit_step(release_at_exit);
  install_signal_handlers(&break_pending);
  terminal_enter_raw();
  set_screen_redraw(redraw_recorded_screen);
  notice_small_terminal();
  start_session_log();
  settings_load();
  history_load();
  enter_symbolic_mode();
  if (native_requested != 0) native_loop();
  shut_down();
  return 0;
}
