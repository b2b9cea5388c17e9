// Plain output to the console through standard output (buffered until a flush) and the
// error stream (flushed after each write). Both keep their order on the screen.
#pragma once

#include <cstddef>

// console_hold_text: text of a higher layer that the next write sends first.
#include "console/screen_stream.h"

// Writes one character to standard output.
void console_put_char(int c);
// Writes text to standard output.
void console_write(const char* text);
void console_write(const char* text, size_t length);
// Formats into a 1024-byte line (a longer text is cut there) and writes it to standard
// output.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes a cursor sequence to standard output as shown, while the record of the screen
// keeps it as kept (the row of the layout, which a redraw places for the terminal's size
// then).
void console_write_sequence(const char* shown, const char* kept);
// Writes a cursor move to standard output as shown, while the session log, which keeps
// lines as text without rows, takes it as logged (the same move along the line).
void console_write_move(const char* shown, const char* logged);
// Writes text to the error stream and flushes it.
void console_write_error(const char* text);
// Writes everything buffered for standard output to the terminal.
void console_flush();
