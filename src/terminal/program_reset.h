// Starting again from nothing: the program-wide state and every module's own state.
#pragma once

// Puts every program-wide value back to its initial value, and every module's own state
// with it: the link, the symbol table, the line editor, the breakpoint table and form,
// the settings reader, the command line's options and the ports' device names (start of
// a run, and tests).
void reset_program_state();
