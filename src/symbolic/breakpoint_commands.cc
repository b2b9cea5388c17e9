#include "symbolic/breakpoint_commands.h"

#include "forms/breakpoint_form.h"
#include "forms/evm_breakpoints.h"

int command_br(char*, char*) {
  breakpoint_form();
  return 1;
}

int command_nobr(char*, char*) {
  clear_breakpoints();
  return 1;
}
