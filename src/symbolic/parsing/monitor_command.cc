/*
 * Sends a NUL-terminated command to evm_port without its terminator, after the console's blanks.
 */
#include "symbolic/parsing/monitor_command.h"

#include <cstring>

#include "console/console_output.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

void send_monitor_text(const char* text) {
  console_write(kEightBlanks);
  link_send_text(evm_port, text, std::strlen(text));
}
