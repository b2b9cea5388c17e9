// The line that says the board is running the user's program, on the row where the
// board's answers go; it goes again when the board sends anything (its stop).
#pragma once

#include <cstddef>
#include <cstdint>

// The notice, as it stands on the screen.
constexpr char kRunNotice[] = "Program running; Ctrl-C stops it.";

// On a pass that found nothing to show: writes the notice, once per run, when a run is
// under way and the board's last byte shown was the LF that ends its echo of the run's
// line (so the cursor stands at the start of the row its answers go on). Nothing with
// nobody at the console.
void show_run_notice_when_quiet();
// Before the board's bytes are shown: a standing notice, and what was typed after it on
// its row, are blanked and the cursor goes back to the row's start. The typed line
// stays in the editor and is drawn again after the board's prompt.
void take_run_notice_away(const uint8_t* bytes, size_t count);
// True while the notice stands.
bool run_notice_standing();
// No notice (start of a run, and tests).
void reset_run_notice();
