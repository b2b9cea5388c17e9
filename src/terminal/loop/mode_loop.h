// What the native and symbolic loops share: the polling loop itself, the side functions
// behind the control keys, and showing what the EVM sent.
#pragma once

#include <cstddef>

#include "terminal/link/received_bytes.h"

// Redraws the help screen, then sends CR and LF.
void help_and_line_end();
// Runs the side function of CNTL_F, CNTL_T, CNTL_D, CNTL_B or ESC with what follows it
// (help screen and/or CR LF); false when key is none of them.
bool run_side_function(int key);
// Runs one mode: the help screen, the link opened if it is closed, CR LF to the EVM, then
// the passes. Each pass shows what the EVM sent through display, answers a break with
// on_break, and hands a waiting key to act_on_key; a pass that finds nothing calls
// on_quiet (when given) and waits in poll(), no longer than until held text is due.
// Returns when act_on_key returns false, when the last value taken is CNTL_X (typed, or
// received with no key after it), or when the program is asked to end.
void run_mode_loop(const BoardDisplay& display, bool (*act_on_key)(int key), void (*on_break)(),
                   void (*on_quiet)() = nullptr);
