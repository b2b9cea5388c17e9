// Notices of vok's own that need no key (a listing that is not that of the load file, a
// terminal too small, a log that cannot be written): kept until the screen they would
// be drawn over has been drawn, then written below it as lines. No key answers them,
// so no key typed ahead is taken by one. With nobody at the console a notice is written
// at once.
#pragma once

#include <string>

// Keeps text (one line, shown as given) for write_notice_lines.
void post_notice_line(const std::string& text);
// Writes the notices kept, each on a line of its own after a line end, in the order
// posted, and forgets them; nothing when none is kept. With line_after, a line end
// follows the last, so that what the board sends next (its CR first) and the keys
// typed after it stand below the notices, not over them.
void write_notice_lines(bool line_after = false);
// No notice kept (start of a run, and tests).
void reset_notice_lines();
