// The table of up to 15 symbolic breakpoints: each row an expression, the address it
// resolved to and an on/off mark. It lives for the whole run; the Break Point Table form
// edits it, nobr switches it off and the settings file carries it between runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "forms/field_editor.h"

constexpr int kBreakpointRows = 15;
constexpr size_t kExpressionSize = 128;  // a stored expression: 127 characters and NUL
constexpr size_t kAddressSize = 8;       // a stored address: 7 characters and NUL
constexpr size_t kOnOffSize = 2;         // "1" or "0"
constexpr size_t kOnOffCopySize = 4;

struct BreakpointEntry {
  int16_t row;           // screen row of the entry in the form
  char* expression;      // empty: the row is not filled; null ends the table
  char* address_text;    // what the expression resolved to; "XXXX" at first
  char* on_off;          // "1" on, "0" off
  KeyFilter key_filter;  // decides which keys are typed into the expression
  // Resolves the row when it is left; nonzero accepts.
  int (*validator)(char* expression, char* result);
  // Working copies while the form is open.
  char* expression_copy;
  char* on_off_copy;
  char* address_copy;
};

// The 15 rows (screen rows 6 to 20) and the end entry.
extern BreakpointEntry breakpoint_table[kBreakpointRows + 1];

// Puts every row back to "", "XXXX", "0" (start of a run, and tests).
void reset_breakpoint_table();

// A row is filled when its expression is not empty, and active when it is filled and
// its mark begins with '1'.
bool is_filled(const char* expression);
bool is_active(const char* expression, const char* on_off);

// Key filter of the expressions: ASCII letters and digits, '+', '-' and '_'.
int is_expression_char(int key);
// The rows' validator. An empty expression is accepted with an empty result. Otherwise
// the expression is lower-cased and resolved into result (kAddressTextSize bytes): 1 on
// success; on failure the reason is shown on row 25, a key is awaited and 0 returned
// with result empty. An address too long for a row ("Address (%s) is too long for a
// breakpoint.") is refused the same way.
int resolve_breakpoint(char* expression, char* result);
