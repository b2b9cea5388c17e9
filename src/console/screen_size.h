// The size of the terminal the screens are drawn on, and where each row of their layout
// goes on it. The screens are laid out on 25 rows of 80 columns; on a taller terminal
// rows 1 to 24 stay where they are and row 25, the bottom row, is the terminal's last
// row. On a terminal of 24 rows row 21, blank on every screen, gives way: rows 22 to 25
// move up one. A smaller terminal still gets the same rows, cut at its last one.
#pragma once

// The smallest terminal on which every screen shows whole.
constexpr int kLeastScreenRows = 24;
constexpr int kLeastScreenColumns = 80;
// The layout's bottom row (messages of the forms, the status line of a download).
constexpr int kLayoutBottomRow = 25;

// Reads the terminal's size through the console; 25 by 80 when it cannot be told.
void refresh_screen_size();
int screen_rows();
int screen_columns();
// The terminal's row for row `row` of the layout (counted from 1).
int screen_row(int row);
// The terminal's last row, where the layout's row 25 goes.
int screen_bottom_row();
// True when the terminal is smaller than 80 by 24.
bool screen_too_small();
// The line that says so, "This terminal is CxR: ..." (empty when it is not).
const char* screen_size_notice();

// Back to 25 by 80 (start of a run, and tests).
void reset_screen_size();
