// Whether the board is running the user's program: from the line of a g, a p or a t
// that vok sent it (or that was typed to it in native mode) until the board's prompt
// comes back.
//
// How a stop is recognised. The monitor ends every run the same way, whatever ended it
// (a breakpoint, an SWI, an illegal opcode, the abort, a reset of the part): one line
// naming the reason, the register line (PC=hhhh A=hh X=hh SP=hhhh CC=hh), then its
// prompt '>', the only place it sends a '>'. A trace ends with its last register line
// and the prompt; a command the monitor refuses ends with its ILLEGAL line and the
// prompt. So a run ends at the first prompt that the link hands out after the board's
// echo of the run's line (which puts answers still owed for earlier lines behind it)
// when the last line before that prompt is a register line or an ILLEGAL line. The
// reason is the line before the register line, as the board sent it ("ABORTED",
// "BREAKPOINT", "SWI", ...), empty after a trace; the words are never looked at, so a
// reason the board adds ends a run like the others. Every byte taken from the link
// passes through board_run_take (serial_link does it), whoever takes it.
//
// The stop: one abort byte (kAbortByte); the monitor drops it and answers as for any
// stop, "ABORTED" and the register line. A blank is harmless where the run has just
// ended on its own: at its command level the monitor skips leading blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The byte that stops a running program.
constexpr char kAbortByte = ' ';

// A run begins: call it just before the run's line goes to the board. line is the
// text of the line as the board will echo it (without CR), or empty when the echo
// cannot be told (a line typed in native mode, whose erases the board carried out):
// the run then counts from now.
void board_run_begin(const char* line);
// True from board_run_begin until the run's stop has come (or board_run_forget).
bool board_running();
// True when the abort has been sent in this run (board_run_note_abort).
bool board_run_abort_sent();
// The abort byte has gone to the board for this run.
void board_run_note_abort();
// The bytes taken from the link, in order (the serial link calls it for every byte).
void board_run_take(const uint8_t* bytes, size_t count);
// How many runs have begun since the start.
uint64_t board_run_starts();
// How many runs have ended since the start: a caller that waits for a stop compares it.
uint64_t board_run_stops();
// The reason line of the last run that ended ("" after a trace or before any stop).
const std::string& board_run_stop_reason();
// Forgets a run (the link was lost or reopened: nothing of it can be told any more).
void board_run_forget();
// No run, nothing seen (start of a run of the program, and tests).
void reset_board_run();
