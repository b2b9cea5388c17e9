#include "symbolic/monitor_command.h"

#include <cstring>

#include "console/console_output.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

void send_monitor_text(const char* text) {
  console_write(kEightBlanks);
  link_send_text(evm_port, text, std::strlen(text));
}
