// The mode of the terminal on standard input: raw while vok runs, the user's own
// mode while another program runs, while vok is stopped and after vok ends.
#pragma once

// Saves the current mode of standard input (if it is a terminal) and switches it to
// raw input: no echo, no line editing, no CR/NL translation, no XON/XOFF, IEXTEN off,
// ISIG off (Ctrl-C, Ctrl-\ and Ctrl-Z are keys). Output flags are left alone. Returns
// false when standard input is not a terminal (nothing is changed then).
bool terminal_enter_raw();

// Gives the terminal back as vok found it: the saved mode, then the sequences that undo
// what the board may have set (main screen, cursor shown, mouse reports off, auto-wrap
// on, insert mode off, the whole screen as scroll region, character set G0). Nothing
// when the terminal was never taken. Safe from a signal handler.
void terminal_hand_back();

// Raw mode again after the saved mode was put back (a child program has run, vok was continued).
// Safe from a signal handler.
void terminal_reenter_raw();

// True when vok's process group is the terminal's foreground group, or when standard
// input is not a terminal at all. Safe from a signal handler.
bool terminal_in_foreground();

// Makes vok's process group the terminal's foreground group again, as it was before a
// child took it; SIGTTOU is held off meanwhile so vok is not stopped for it.
void terminal_take_foreground();

// The terminal's size; false when it cannot be told.
bool terminal_size(int* rows, int* columns);

// Gives back a mode still held and forgets it (start of a run, and tests).
void reset_terminal_mode_state();
