// sym: whether symbols are shown beside the addresses in the board's answers.
#pragma once

// sym on / sym off switch them on and off, sym alone leaves them; each prints " = on" or
// " = off" for the state then; sym alone adds, on a line of its own, what the last load of
// an ASxxxx program read (symbol_load_line). Any other argument prints "\nArgument (%s) must be on
// or off" and returns 0; else 1.
int command_sym(char* word, char* rest);
