#include "terminal/loop/screens.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "console/screen.h"
#include "console/screen_size.h"
#include "console/visible_text.h"
#include "platform/file_target.h"
#include "platform/serial_device.h"
#include "terminal/link/program_state.h"

namespace {

constexpr char kMakerLine[] = "Zavex, Inc.  --  VOK, the 68HC05 EVM Terminal";
constexpr char kTitleLine[] = "  Motorola Evaluation Module Interface";
constexpr char kBar[] = "|----------------------------------------------------------------------|";

void draw_heading() {
  clear_screen();
  print_at(1, 20, "%s", kMakerLine);
  // Row 2 is free: on a terminal too small for the screens it says so.
  if (screen_too_small()) print_at(2, 1, "%s", screen_size_notice());
  print_at(3, 20, "%s", kTitleLine);
  print_at(4, 4, "%s", kBar);
}

struct NoticeLine {
  int row;
  const char* text;
};

constexpr NoticeLine kNotice[] = {
    {6, "VOK is the PC side of the 68HC05 evaluation module: a terminal on the"},
    {7, "monitor's line and a command front-end that speaks in symbols."},
    {9, "Zavex, Inc. also makes symbol-file tools for the 6805 assemblers,"},
    {10, "a simulated evaluation module (evmsim) for work away from the bench,"},
    {11, "and converters for the IEEE and FUNCTION floating-point forms."},
    {14, "Report faults and wishes to the Zavex, Inc. support desk."},
};

constexpr NoticeLine kKept[] = {
    {12, "Your file names, symbol format and breakpoint table have been kept"},
    {13, "in vok.prf in this folder; the next run starts where this one ended."},
};

// Room for a device's name on row 22 beside the rest of the line, within 80 columns.
constexpr size_t kDeviceNameRoom = 22;
constexpr char kCutMark[] = "...";

// Row 22 names the COM port, or its device when that is not the port's usual one (a
// USB adapter, a pseudo-terminal, a serial server); a long name keeps its end.
void show_port_line() {
  const char* device = serial_port_name(comm_port_number);
  if (std::strcmp(device, default_serial_port_name(comm_port_number)) == 0) {
    print_at(22, 11, "  Comm Port is COM%d:  If you want a different port,", comm_port_number);
    return;
  }
  std::string shown = visible_text(device);
  size_t length = shown.size();
  if (length > kDeviceNameRoom) {
    shown = kCutMark + shown.substr(length - (kDeviceNameRoom - (sizeof kCutMark - 1)));
  }
  print_at(22, 11, "  Comm Port is %s:  If you want a different port,", shown.c_str());
}

// A file left as it was gets its reason in words a user acts on.
const char* why_not_written(int error) {
  if (error == EACCES || error == EPERM || error == EROFS) return "read-only file or folder";
  return file_error_text(error);
}

}  // namespace

void show_help_screen() {
  draw_heading();
  print_at(6, 11, "  CNTL_X Exits This Program.");
  print_at(8, 11, "  CNTL_F Change the File Names Form. ");
  print_at(10, 11, "  CNTL_T Downloads the File (%s).", visible_text(load_file_name).c_str());
  print_at(12, 11, "  CNTL_D Calls DOS -- Type Exit to Return.");
  print_at(14, 11, "  CNTL_B Browses the File (%s) - (ESC exits browse).",
           visible_text(browse_file_name).c_str());
  if (native_requested == 0) {
    print_at(16, 11, "  CNTL_N switches PC to `native' mode.");
  } else {
    print_at(16, 11, "  CNTL_N switches PC to `symbolic' mode.");
  }
  print_at(18, 11, "  CNTL_H browses the documentation file, VOK.DOC.");
  print_at(20, 11, "  ESC Shows you this Screen.");
  show_port_line();
  print_at(23, 11, "  exit and enter 1 or 2 as an argument after typing VOK.");
}

void show_signoff_screen(bool settings_kept, int error, int history_error) {
  draw_heading();
  for (const NoticeLine& line : kNotice) print_at(line.row, 6, "%s", line.text);
  if (settings_kept) {
    for (const NoticeLine& line : kKept) print_at(line.row, 6, "%s", line.text);
  } else {
    print_at(12, 6, "Your file names, symbol format and breakpoint table could NOT be kept:");
    print_at(13, 6, "vok.prf in this folder could not be written (%s).", why_not_written(error));
  }
  if (history_error != 0) {
    print_at(15, 6, "Command history NOT kept: vok.hst not written (%s).",
             why_not_written(history_error));
  }
  print_at(16, 26, "%s", "Thank you for using VOK.");
  cursor_to(20, 0);
}
