#include <cstdlib>

#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/terminal_mode.h"

void exit_program(int status) {
  if (seams().console) seams().console->flush();
  terminal_restore();
  restore_signal_handlers();
  std::exit(status);
}
