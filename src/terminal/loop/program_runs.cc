#include "terminal/loop/program_runs.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/visible_text.h"
#include "platform/program_runner.h"
#include "platform/seams.h"
#include "symbols/symbol_file.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"
#include "terminal/loop/documentation_file.h"

namespace {

// A program that could not be started says so, naming it and the reason, until a key:
// the user would otherwise see only the screen come back.
void report_not_started(const char* what, const std::string& program, const ProgramRun& run) {
  clear_screen();
  print_at(12, 12, "Can't run the %s (%s):", what, visible_text(program.c_str()).c_str());
  print_at(13, 12, "%s.", run.reason ? run.reason : std::strerror(run.error));
  wait_any_key();
}

// Runs command (the program, then its options) with arguments after them. However it
// ended, a program that ran is no failure: only one that could not be started is.
void run_program(const char* what, const std::vector<std::string>& command,
                 const std::vector<std::string>& arguments) {
  std::vector<std::string> after_name(command.begin() + 1, command.end());
  after_name.insert(after_name.end(), arguments.begin(), arguments.end());
  ProgramRun run = seams().runner->run(command[0], after_name);
  if (!run.started) report_not_started(what, command[0], run);
}

// The link is closed while another program has the console, so nothing of the EVM's is
// taken from the line meanwhile; reopening sends the EVM a fresh CR. The file is handed
// to the viewer as one argument, after the viewer's own options.
void run_viewer(const char* name) {
  link_close();
  run_program("viewer", browse_command(), {name});
  link_open();
}

bool names_a_file(const char* name) { return name[0] != '\0' && name[0] != ESC && name[0] != ' '; }

}  // namespace

void shell_to_dos() {
  link_close();
  clear_screen();
  run_program("shell", shell_command(), {});
  link_open();
  // The symbol file may have changed while the shell ran.
  symbols_reload();
}

void browse_selected_file() {
  if (names_a_file(browse_file_name)) {
    run_viewer(browse_file_name);
    return;
  }
  link_close();
  clear_screen();
  print_at(6, 4, "Browse File Name not specified.");
  wait_any_key();
  link_open();
}

void browse_documentation() { run_viewer(documentation_file().c_str()); }

void view_file(const char* name) {
  if (name[0] == '\0') return;
  run_viewer(name);
  link_send_line_end();
}
