// Symbolic command mode: the loop, its line editor and the dispatcher.
#pragma once

#include <cstddef>

extern char command_line[256];
extern int line_cursor;  // index in command_line where the next character goes

// Runs symbolic mode (loading the symbols first when there are none); returns with
// native_requested 1 after CNTL_N, 0 after CNTL_X.
void enter_symbolic_mode();
void symbolic_loop();
// The line editor's step for an ordinary key.
void accept_line_char(int key);
// Parses command_line, calls the command's handler, sends CR LF to the EVM.
void dispatch_command_line();
// Cuts text into its first field (up to a blank, tab, '+', '-') and the rest after the
// blanks that follow; each output buffer has size bytes and is cut to fit.
void split_field(const char* text, char* field, size_t field_size, char* rest,
                 size_t rest_size);
