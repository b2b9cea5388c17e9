// The symbolic-mode line editor: command_line is edited at line_cursor and shown as it
// changes. Typing inserts at the cursor; Left, Right, Home and End move in the line;
// Delete removes the character under the cursor, 0x7F the one before it; Up and Down
// walk through the lines dispatched earlier (the command history). A line longer than
// the row wraps at the terminal's right margin; the cursor is moved across the wraps by
// working out where each character of the line stands from the column the line began in.
#pragma once

#include <cstdint>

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
// The board owes prompts for what was sent: the line typed from now on is kept off the
// screen (edited as usual, nothing drawn) until line_prompts_taken is given a count of
// prompts taken of at least prompts_taken, or show_line_again draws it; so a line typed
// while the board answers stands once, after its last prompt.
// A board that never answers holds it no longer than show_hidden_line_after_quiet says.
void hide_line_until_prompts(uint64_t prompts_taken, int64_t now_ms);
bool line_hidden();
// True while the line is hidden until exactly that count.
bool line_held_for(uint64_t prompts_taken);
// The board's prompt has come and the count of prompts taken is now prompts_taken: a
// hidden line is drawn when none is owed any more.
void line_prompts_taken(uint64_t prompts_taken);
// The board sent something at now_ms.
void line_board_output_came(int64_t now_ms);
// A hidden line is drawn once the board has sent nothing for quiet_ms.
void show_hidden_line_after_quiet(int64_t now_ms, int quiet_ms);
// A new, empty line at the start of the buffer (the old text is not cleared); the walk
// through the history starts again from the newest line.
void start_new_line();
// Empties command_line and puts line_cursor at its start (start of a run, and tests).
void reset_line_editor();
