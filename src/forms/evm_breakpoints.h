// The EVM's breakpoints from the table: set with the monitor's br, cleared with nobr.
#pragma once

#include "forms/breakpoint_table.h"

// Time the monitor is given to take a breakpoint piece, and to take nobr.
constexpr int kBreakpointPieceMs = 20;
constexpr int kClearBreakpointsMs = 50;

// With the cursor on row 25: when at least one row is active, sends "nobr" CR LF, then
// "br" and, for each active row in table order, a space and its stored address, then
// CR LF. With no active row nothing is sent and the EVM keeps its breakpoints.
void send_breakpoints(BreakpointEntry* table);
// Resolves the expression of every active row again, as leaving the row in the form
// does, and stores the address; false, after the row's message, at the first that does
// not resolve (the rows before it keep their new addresses).
bool resolve_active_rows(BreakpointEntry* table);
// Switches every filled row off, writes eight spaces to the console and sends "nobr"
// CR LF.
void clear_breakpoints();
