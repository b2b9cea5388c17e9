#include "terminal/program_entry.h"

#include <cstdio>

#include "console/console_output.h"
#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/terminal_mode.h"
#include "settings/settings_file.h"
#include "symbolic/symbolic_mode.h"
#include "symbols/symbol_file.h"
#include "terminal/native_loop.h"
#include "terminal/program_state.h"
#include "terminal/screens.h"
#include "terminal/serial_link.h"

bool read_port_argument(int argc, char** argv) {
  if (argc < 2) return true;
  int value = 0;
  if (std::sscanf(argv[1], "%d", &value) == 1) {
    if (value != 1 && value != 2) {
      console_write("\nCom Line must be 1 or 2.");
      console_flush();
      return false;
    }
    comm_port_number = static_cast<int16_t>(value);
  }
  return true;
}

namespace {

void shut_down() {
  link_close();
  show_signoff_screen();
  settings_save();
  symbols_discard();
  console_flush();
  restore_signal_handlers();
  terminal_restore();
}

}  // namespace

int run_vok(int argc, char** argv) {
  if (!read_port_argument(argc, argv)) return 1;
  install_signal_handlers(&break_pending);
  terminal_enter_raw();
  settings_load();
  enter_symbolic_mode();
  if (native_requested != 0) native_loop();
  shut_down();
  return 0;
}
