#include "symbolic/breakpoint_commands.h"

#include "console/unattended.h"
#include "forms/breakpoint_form.h"
#include "forms/evm_breakpoints.h"

int command_br(char*, char*) {
  // With nobody to edit the form, the table goes to the EVM as it stands, as F1 would
  // send it, its expressions looked up again in the symbols now loaded.
  if (console_unattended()) {
    if (resolve_active_rows(breakpoint_table)) send_breakpoints(breakpoint_table);
    return 1;
  }
  breakpoint_form();
  return 1;
}

int command_nobr(char*, char*) {
  clear_breakpoints();
  return 1;
}
