// Showing what the EVM sends: a pass of a main loop, and the wait before a command
// whose reply is read, until the EVM has finished what it was sending.
#pragma once

#include <cstddef>
#include <cstdint>

// How a mode shows the board's bytes. show writes them; a mode that may hold some back
// for a moment (symbolic mode, looking at a line) says through held_ms how long until
// they are due (-1: none held; 0: now) and writes them with release. Native mode
// leaves both null.
struct BoardDisplay {
  void (*show)(const uint8_t* bytes, size_t count);
  int (*held_ms)();
  void (*release)();
};
// Native mode's: the board's bytes as they came, less the control sequences that reach
// past the screen (console/board_controls).
extern const BoardDisplay kUnchangedDisplay;
// Forgets a control sequence begun (start of a run, and tests).
void reset_received_bytes();

// Shows the run of bytes that waits on the link through display and puts the last one
// into *last_taken; returns how many there were.
size_t show_received_run(const BoardDisplay& display, int* last_taken);
// Writes held text once it is due; returns how long a wait may last before held text is
// due (-1: none held).
int write_due_text(const BoardDisplay& display);

enum class QuietLine {
  kQuiet,      // nothing has come for quiet_ms (or nothing more can come: the link is gone)
  kStillBusy,  // bytes kept coming for limit_ms
  kLeft,       // ESC was struck, or the program has been asked to end
};
// Shows what the EVM is still sending, as a pass of the loop shows it, until nothing has
// come for quiet_ms, at most for limit_ms. Keys struck meanwhile are kept, in order,
// for the loop (hold_typed_keys); only an ESC is taken, and leaves the wait.
QuietLine show_until_quiet(const BoardDisplay& display, int quiet_ms, int limit_ms);

enum class ProgramStop {
  kStopped,  // the board's stop has come (or no program was running)
  kNoStop,   // none came within limit_ms: the run is forgotten
  kLeft,     // ESC was struck, the program has been asked to end, or the link is gone
};
// Stops the program the board is running (link_stop_program: one abort byte) and shows
// what the board sends, as a pass of the loop shows it, until its stop has come, at most
// for limit_ms. Keys struck meanwhile are kept, in order, for the loop; only an ESC is
// taken, and leaves the wait.
ProgramStop stop_program_and_show(const BoardDisplay& display, int limit_ms);
