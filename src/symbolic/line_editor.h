// The symbolic-mode line editor: command_line is edited at line_cursor and shown as it
// changes. Typing inserts at the cursor; Left, Right, Home and End move in the line;
// Delete removes the character under the cursor, 0x7F the one before it; Up and Down
// walk through the lines dispatched earlier (the command history). A line longer than
// the row wraps at the terminal's right margin; the cursor is moved across the wraps by
// working out where each character of the line stands from the column the line began in.
#pragma once

#include "symbolic/line_chars.h"

extern char command_line[kCommandLineLength + 1];
extern int line_cursor;  // index in command_line where the next character goes

// The line editor's step for an ordinary key: an accepted key is inserted at
// line_cursor and shown; on a full line the bell rings instead; any other key is dropped.
void accept_line_char(int key);
// The erase step: the character before the cursor goes (at the start of the line
// nothing happens), and the screen follows.
void erase_line_char();
// The editing keys, as the console's extended keys joined (scan << 8): Left, Right,
// Home, End, Del, Up and Down. False for any other key, which is left to the caller.
bool edit_line_key(int key);
// Enter: the cursor goes to the end of the line on the screen and the line is ended
// there; returns its length.
int finish_line();
// Writes the line again where the cursor stands (after the board's prompt, when keys
// were typed while a command or a download ran), the cursor at line_cursor; nothing for
// an empty line.
void show_line_again();
// A new, empty line at the start of the buffer (the old text is not cleared); the walk
// through the history starts again from the newest line.
void start_new_line();
// Empties command_line and puts line_cursor at its start (start of a run, and tests).
void reset_line_editor();
