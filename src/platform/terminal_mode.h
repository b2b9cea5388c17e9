// The mode of the terminal on standard input: raw while vok runs, the user's own
// mode while another program runs and after vok ends.
#pragma once

// Saves the current mode of standard input (if it is a terminal) and switches it to
// raw input: no echo, no line editing, no CR/NL translation, no XON/XOFF, IEXTEN off,
// ISIG on with only VINTR. Output flags are left alone. Returns false when standard
// input is not a terminal (nothing is changed then).
bool terminal_enter_raw();

// Puts back the mode saved by terminal_enter_raw; safe to call more than once and from
// a signal handler.
void terminal_restore();

// Raw mode again after terminal_restore (used after a child program has run).
void terminal_reenter_raw();

// The terminal's size; false when it cannot be told.
bool terminal_size(int* rows, int* columns);
