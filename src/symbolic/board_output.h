// How symbolic mode shows what the board sends. Every '>' (the monitor's prompt) is
// shown as '$'. While symbols are shown (sym on or --sym; off at start) and some are
// loaded, the symbol of each address that an answer names, when the address is within
// its reach (find_annotating_symbol), is added beside it, as <name+DDDD> (<name> at the
// symbol itself):
//   - after PC=hhhh at the start of a line (the register line of rd, t, p, g and a
//     stop, and the first prompt of rm);
//   - after the address that starts an md, mm or asm line (four hexadecimal digits, a
//     blank and a byte);
//   - after the operand of the instruction in an asm line that names an address: direct
//     ($90), extended ($0400), a branch's or jump's target, the address of BSET and
//     BCLR and the target of BRSET and BRCLR; not an immediate or indexed one.
// Below a register line goes the line of source at its PC, and before an asm line's
// prompt the statement of the source there, when a listing is loaded
// (source_beside_answers). Only the screen gets them; nothing is sent. Text is held back
// only from the blank after a line's first four digits until its byte has come, and never
// longer than kBoardTextHoldMs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "terminal/link/received_bytes.h"

constexpr int kBoardTextHoldMs = 50;

// Shows bytes received from the board, as above.
void show_board_text(const uint8_t* bytes, size_t count);
// Milliseconds until text held back is due on the screen (0: now), -1 when none is held.
int board_text_due_ms();
// Writes text held back at once, as it came.
void release_board_text();
// Symbolic mode's display for the loops: show_board_text, board_text_due_ms and
// release_board_text.
extern const BoardDisplay kSymbolicDisplay;
// The display of symbolic mode: kSymbolicDisplay at the console, and when nobody is
// there (batch mode) kUnattendedSymbolicDisplay, whose output is the screen's text with
// the prompt as the board sent it: the symbols and source lines while sym is on, the
// board's bytes as they came while it is off.
extern const BoardDisplay kUnattendedSymbolicDisplay;
const BoardDisplay& symbolic_display();
// sym on / sym off.
void show_symbols_in_answers(bool on);
bool symbols_in_answers();
// Symbols not shown, nothing held, a new line (start of a run, and tests).
void reset_board_output();
