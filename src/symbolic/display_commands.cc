#include "symbolic/display_commands.h"

#include <cstring>

#include "console/console_output.h"
#include "console/fault_messages.h"
#include "symbolic/board_output.h"
#include "symbols/symbol_file.h"

int command_sym(char*, char* rest) {
  if (std::strcmp(rest, "on") == 0) {
    show_symbols_in_answers(true);
  } else if (std::strcmp(rest, "off") == 0) {
    show_symbols_in_answers(false);
  } else if (rest[0] != '\0') {
    show_fault("Argument (%s) must be on or off", rest);
    return 0;
  }
  console_printf(" = %s", symbols_in_answers() ? "on" : "off");
  // Alone: what the last load of an ASxxxx program read, too.
  if (rest[0] == '\0' && !symbol_load_line().empty())
    console_printf("\n%s", symbol_load_line().c_str());
  return 1;
}
