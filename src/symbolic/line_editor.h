// The symbolic-mode line editor: command_line is filled at line_cursor and echoed.
#pragma once

// Characters the line holds at most; one more byte keeps the terminator.
constexpr int kCommandLineLength = 255;

extern char command_line[kCommandLineLength + 1];
extern int line_cursor;  // index in command_line where the next character goes

// True for the characters a command line may hold: letters, digits, and
// space # $ % + - . / ; _
bool is_line_char(int key);
// The line editor's step for an ordinary key: an accepted key is stored at line_cursor
// and echoed; on a full line the bell rings instead; any other key is dropped.
void accept_line_char(int key);
// The erase step: one character back (never before the start of the line), blanked on
// the screen.
void erase_line_char();
// Empties command_line and puts line_cursor at its start (start of a run, and tests).
void reset_line_editor();
