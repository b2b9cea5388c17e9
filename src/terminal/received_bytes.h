// Showing what the EVM sends: a pass of a main loop, and the wait before a command
// whose reply is read, until the EVM has finished what it was sending.
#pragma once

#include <cstddef>

// Shows the run of bytes that waits on the link ('>' as '$' when prompt_as_dollar) and
// puts the last one into *last_taken; returns how many there were.
size_t show_received_run(bool prompt_as_dollar, int* last_taken);

enum class QuietLine {
  kQuiet,       // nothing has come for quiet_ms (or nothing more can come: the link is gone)
  kStillBusy,   // bytes kept coming for limit_ms
  kLeft,        // ESC was struck, or the program has been asked to end
};
// Shows what the EVM is still sending, as a pass of the loop shows it, until nothing has
// come for quiet_ms, at most for limit_ms. Keys struck meanwhile are kept, in order,
// for the loop (hold_typed_keys); only an ESC is taken, and leaves the wait.
QuietLine show_until_quiet(bool prompt_as_dollar, int quiet_ms, int limit_ms);
