/*
 * Holds the values the link's modules share; each default stands both here and in the reset, so
 * change the two together.
 */
#include "terminal/link/program_state.h"

#include <cstring>

#include "platform/serial_kit.h"

int16_t comm_port_number = 1;
int16_t native_requested = 0;
BreakFlag break_pending = 0;
SerialKit* evm_port = nullptr;
int16_t link_is_open = 0;
char load_file_name[256] = "t.mot";
char browse_file_name[256] = "t.sym";
char symbol_file_name[256] = "t.sym";
char symbol_format[4] = "A";
int16_t board_answered = 0;

void reset_program_variables() {
  delete evm_port;
  // link_try_open takes any non-null evm_port as already open, so a stale pointer would prevent
  // the next opening.
  evm_port = nullptr;
  link_is_open = 0;
  comm_port_number = 1;
  native_requested = 0;
  break_pending = 0;
  std::strcpy(load_file_name, "t.mot");
  std::strcpy(browse_file_name, "t.sym");
  std::strcpy(symbol_file_name, "t.sym");
  std::strcpy(symbol_format, "A");
  board_answered = 0;
}
