#include "terminal/program_entry.h"

#include "batch/batch_run.h"
#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/notice_lines.h"
#include "console/screen.h"
#include "console/screen_record.h"
#include "console/screen_size.h"
#include "console/session_log.h"
#include "coverage/coverage_command.h"
#include "dap/dap_run.h"
#include "platform/break_signal.h"
#include "platform/console_sink.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/terminal_mode.h"
#include "platform/wait.h"
#include "settings/settings_file.h"
#include "symbolic/board_output.h"
#include "symbolic/command_history.h"
#include "symbolic/nearest_symbol.h"
#include "symbolic/symbolic_mode.h"
#include "symbols/symbol_file.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"
#include "terminal/loop/screens.h"
#include "terminal/native_loop.h"
#include "terminal/options/program_options.h"

namespace {

// A notice at start is a line below the help screen that follows: no key answers it,
// so a key typed ahead stays the user's.
void hold_notice(const char* text) { post_notice_line(text); }

// A terminal below 80 by 24 is told so on row 2 of the help screen (and of every
// screen cleared while it is too small): a line that needs no key.
void notice_small_terminal() { refresh_screen_size(); }

// --log: a log that cannot be written is told once, and the session goes on without it.
void start_session_log() {
  const std::string& path = program_options().log_file;
  if (path.empty()) return;
  std::string message;
  if (session_log_start(path.c_str(), &message)) return;
  hold_notice(message.c_str());
}

// After the terminal is given back, a terminal still too small is told once more where
// it stays: on standard error, below the sign-off.
void notice_small_terminal_at_exit() {
  refresh_screen_size();
  if (!screen_too_small()) return;
  write_standard_error(screen_size_notice());
  write_standard_error("\n");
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
  notice_small_terminal_at_exit();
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
  if (is_coverage_command(argc, argv)) return run_coverage_command(argc, argv);
  int status = answer_without_session(read_program_options(argc, argv));
  if (status >= 0) return status;
  if (program_options().batch) return run_batch(program_options());
  if (program_options().dap) return run_dap(program_options());
  set_exit_step(release_at_exit);
  install_signal_handlers(&break_pending);
  terminal_enter_raw();
  set_screen_redraw(redraw_recorded_screen);
  notice_small_terminal();
  start_session_log();
  settings_load();
  history_load();
  show_symbols_in_answers(program_options().sym);
  enter_symbolic_mode();
  if (native_requested != 0) native_loop();
  shut_down();
  return 0;
}
