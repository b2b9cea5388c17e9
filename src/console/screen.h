// The screen primitives: cursor control, positioned text, the key prompt, the one-line
// message and the error-text formatter. Every one flushes what it wrote.
#pragma once

#include <cstddef>

// The screen every drawing of the program is laid out for.
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// ESC [2J, then the cursor to row 4, column 4.
void clear_screen();
// ESC [row;columnH with row placed for the terminal's size (screen_row). Rows and
// columns count from 1; column 0 is taken as column 1.
void cursor_to(int row, int column);
// ESC [nD; nothing at all when n is 0.
void cursor_left(int n);
// Blanks the character left of the cursor and leaves the cursor there: ESC [1D, a
// space, ESC [1D.
void erase_left();
// The cursor to (row, column), then the formatted text (cut at 255 characters) on the
// error stream. Nothing is added.
void print_at(int row, int column, const char* format, ...) __attribute__((format(printf, 3, 4)));
// "\n\nStrike any key when ready\n" on the error stream, then one key without echo (an
// extended key read whole). With nobody at the console (console_unattended) neither:
// ESC is returned at once.
int wait_any_key();
// The formatted text (cut at 1007 characters) and "  -- Strike any key.", on the
// terminal's last row, the layout's row 25 (at_bottom nonzero) or on a new line; one key, read
// whole and echoed only when it is printable; then the text blanked again. With nobody at the
// console only the text is written, and it stays.
void message_box(int at_bottom, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 1024-byte scratch buffer and copies the text, cut to fit, into
// destination of `size` bytes.
void format_error_text(char* destination, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
