// The column of the screen's cursor, followed through everything written to the console
// as a terminal places it, so that an editor can work out where its text stands on a row
// that wraps.
#pragma once

#include <cstddef>

// Follows bytes written to the console.
void cursor_column_follow(const char* data, size_t length);
// The cursor's column, counted from 1; one past the last column when a character has
// filled the row and the terminal waits to wrap before the next one.
int cursor_column();
// Column 1, nothing pending (start of a run, and tests).
void reset_cursor_column();
