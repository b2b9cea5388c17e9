// What reaches the screen, beneath the console's output functions and the session log:
// text that a higher layer holds back goes out first, the screen record keeps what is
// written for a redraw, the cursor's column follows it, and the console seam takes it. Both the
// console's output and the session log's own message write through here.
#pragma once

#include <cstddef>

constexpr int kStandardOutput = 0;
constexpr int kErrorStream = 1;

// Writes text to standard output (kStandardOutput) or the error stream (kErrorStream),
// after the held text, if any.
void screen_stream_write(int stream, const char* text, size_t length);

// Text held back from the screen by a higher layer (the board's answers while a line
// is looked at) must not be overtaken: the layer names the function that writes it out,
// and the next write to the console, from anywhere, calls that function first (once).
// Null cancels it.
void console_hold_text(void (*release)());
// Writes the held text now, if any (before anything else is written, logged or not).
void release_held_text();
// Forgets held text without writing it (start of a run, and tests).
void reset_screen_stream();
