// The source lines that symbolic mode shows beside the board's answers, from the
// session's listing: below a register line (PC=hhhh at the start of a line) the line
// of source at its PC, as "  t.asm:29  LOOP:   bsr     DOUBLE", and in an asm line,
// before its prompt, the statement assembled there. The board's last register line
// also gives the PC that list shows by default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SourceListing;
struct SourceLine;

// "FILE:LINE" of a line of the listing.
std::string source_place(const SourceListing& listing, const SourceLine& line);
// The line's text as shown: tabs expanded to columns of 8, control characters as
// visible stand-ins, trailing blanks dropped, at most `room` columns.
std::string shown_source_text(const std::string& text, size_t room);

// The line shown below a register line whose PC is pc, without a line end; empty when
// no listing is loaded or no line of it holds pc.
std::string source_line_below(uint16_t pc);
// What goes before the prompt of an asm line at address: "; t.asm:27 bne COPY ",
// the statement's blanks squeezed; empty when no line holds the address.
std::string asm_line_note(uint16_t address);

// The PC of a register line the board sent; the last one, or -1 before the first.
void note_reported_pc(uint16_t pc);
int last_reported_pc();

// Follows the board's lines for register lines, for the displays that do not look at
// the bytes otherwise. take(c) returns true when c ends a register line whose source
// line is due after it (c is its LF); *pc then holds its PC.
bool register_line_ends(char c, uint16_t* pc);
void reset_source_beside_answers();
