// Symbolic command mode: the loop over the line editor and the dispatcher.
#pragma once

// Runs symbolic mode (loading the symbols first when there are none); returns with
// native_requested 1 after CNTL_N, 0 after CNTL_X.
void enter_symbolic_mode();
void symbolic_loop();
