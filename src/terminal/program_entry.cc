#include "terminal/program_entry.h"

#include <cstdio>
#include <cstring>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/terminal_mode.h"
#include "platform/wait.h"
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

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
// How long the size notice stays before the first screen replaces it (a key cuts it
// short).
constexpr int kSizeNoticeMs = 2000;

constexpr const char* kUsageLines[] = {
    "Usage: vok [1|2]\n",
    "       vok --help | -h | --version\n",
    "\n",
    "The terminal and command front-end for a 68HC05 evaluation module (EVM) on a\n",
    "serial line at 9600 baud, 8N1. vok starts in symbolic mode.\n",
    "\n",
    "  1, 2          the COM port of the EVM (default 1)\n",
    "  -h, --help    show this text and exit\n",
    "  --version     show the version and exit\n",
    "\n",
    "Environment:\n",
    "  VOK_COM1, VOK_COM2  the device of COM1 and COM2 (default /dev/ttyS0 and\n",
    "                      /dev/ttyS1); tcp:HOST:PORT reaches a serial server in\n",
    "                      raw mode, such as ser2net\n",
    "  VOK_SHELL           the program CNTL_D runs (default $SHELL, else /bin/sh)\n",
    "  VOK_BROWSE          the viewer of CNTL_B and CNTL_H (default $PAGER, else\n",
    "                      less, else more)\n",
    "\n",
    "Keys:\n",
    "  CNTL_X  exit                      CNTL_N  switch native/symbolic mode\n",
    "  ESC     help screen               CNTL_F  File Names Form\n",
    "  CNTL_T  download the S-records    CNTL_D  shell (type exit to return)\n",
    "  CNTL_B  view the browse file      CNTL_H  view vok.doc (symbolic mode)\n",
    "  Ctrl-C  send CR LF to the EVM\n",
    "\n",
    "Files:\n",
    "  vok.prf  the settings (file names, symbol format, breakpoints), in the\n",
    "           current directory\n",
    "  vok.doc  the user manual, shown by CNTL_H from the current directory\n",
    "\n",
    "See vok(1).\n",
};

void print_usage() {
  for (const char* line : kUsageLines) console_write(line);
}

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
  restore_signal_handlers();
  terminal_restore();
}

}  // namespace

bool handle_information_option(int argc, char** argv) {
  if (argc < 2) return false;
  const char* option = argv[1];
  if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
    print_usage();
  } else if (std::strcmp(option, "--version") == 0) {
    console_write("vok " VOK_VERSION "\n");
  } else {
    return false;
  }
  console_flush();
  return true;
}

int run_vok(int argc, char** argv) {
  if (handle_information_option(argc, argv)) return 0;
  if (!read_port_argument(argc, argv)) return 1;
  install_signal_handlers(&break_pending);
  terminal_enter_raw();
  notice_small_terminal();
  settings_load();
  enter_symbolic_mode();
  if (native_requested != 0) native_loop();
  shut_down();
  return 0;
}
