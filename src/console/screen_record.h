// What the screen shows: everything written to the console since the screen was last
// cleared, kept so that the screen can be drawn again as it was (after the program was
// stopped and continued, when the shell may have written over it).
#pragma once

#include <cstddef>

// The screen has just been cleared: the record starts again, empty.
void screen_record_restart();

// Adds what was just written to the console.
void screen_record_add(const char* data, size_t length);

// Reads the terminal's size again, clears the screen and writes the record again, each
// cursor placing on the row where the layout's row goes at that size. When more was written since
// the last clear than the record keeps, it starts from a line end in what it kept, so the last
// lines come out as they stood.
void redraw_recorded_screen();

// Forgets the record (start of a run, and tests).
void reset_screen_record();
