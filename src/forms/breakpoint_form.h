// The Break Point Table form: the 15 rows of breakpoint_table with their address, on/off
// mark and expression; expressions are edited and resolved row by row, CNTL_T switches a
// row on or off (at most five on), Del empties a row, F1 saves and ESC abandons.
#pragma once

#include <cstdint>

#include "forms/breakpoint_table.h"

// The number of rows switched on among the working copies while the form is open.
extern int16_t active_breaks;

// Called with the table after F1 has saved it; zero draws the form again.
using BreakpointFormCheck = int (*)(BreakpointEntry* table);

// Runs the form over breakpoint_table; after F1 sends the active rows to the EVM (the
// form stays on the screen), after ESC clears the screen.
void breakpoint_form();
// Draws the form (title, header, the rows, the footer) and runs it; returns ESC (27)
// when abandoned, with no row changed, or F1 (0x3B00) when saved. A table of no rows or
// more than kBreakpointRows rows is not run (returns ESC).
int run_breakpoint_form(const char* title, const char* header, BreakpointEntry* table,
                        BreakpointFormCheck form_check);
// The form check of the Break Point Table: accepts whatever the table holds.
int accept_form(BreakpointEntry* table);
// Puts active_breaks back to 0 (start of a run, and tests).
void reset_breakpoint_form();
