#include "terminal/program_runs.h"

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "platform/program_runner.h"
#include "platform/seams.h"
#include "symbols/symbol_file.h"
#include "terminal/documentation_file.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

namespace {

// The link is closed while another program has the console, so nothing of the EVM's
// is taken from the line meanwhile; reopening sends the EVM a fresh CR.
void run_without_link(const std::string& program, const std::vector<std::string>& arguments) {
  link_close();
  seams().runner->run(program, arguments);
  link_open();
}

// The file is handed to the viewer as one argument; its result is of no interest.
void run_viewer(const char* name) { run_without_link(browse_program(), {name}); }

bool names_a_file(const char* name) { return name[0] != '\0' && name[0] != ESC && name[0] != ' '; }

}  // namespace

void shell_to_dos() {
  link_close();
  clear_screen();
  if (seams().runner->run(shell_program(), {}) != 0) {
    clear_screen();
    print_at(12, 12, "Not enough memory to run DOS Command.");
  }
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
