#include "platform/real_seams.h"

#include "platform/port_opening.h"
#include "platform/seams.h"

void use_real_seams() {
  Seams& s = seams();
  s.keys = make_terminal_key_source();
  s.console = make_terminal_console_sink();
  s.clock = make_system_clock();
  s.runner = make_posix_program_runner();
  s.open_port = open_serial_port;
  s.start_port = start_serial_port;
}
