// The symbol nearest at or below an address. For whr: the greatest value not above the
// address, and among equal values the last name in name order. For the annotations of
// the board's answers (find_annotating_symbol), only within the symbol's reach:
//   - an equate (a symbol the file marks as one) only at its exact value;
//   - a label whose area is known, up to the end of its module's part of the area (so
//     up to the next label there, and for the last one to the area's end);
//   - any other symbol, up to kSymbolReach bytes past it: an address far past a table's
//     label is not in that table.
// At an address where several symbols stand, a label or a symbol of unknown kind is
// preferred to an equate. Symbols whose value is not lower-case hexadecimal are passed
// over; only a value's last four digits count. The symbols are sorted by value once for
// each table, so a look-up is a binary search.
#pragma once

#include <cstdint>

// How far past a symbol whose area is not known an address is still annotated with it.
constexpr uint32_t kSymbolReach = 0x100;

struct NearestSymbol {
  const char* name;   // the record's name, valid until the table changes
  uint16_t distance;  // address - the symbol's value
};

// True with *found filled when a symbol lies at or below address; false when none does
// (or no symbols are loaded, or there was no memory for the sorted copy).
bool find_nearest_symbol(uint16_t address, NearestSymbol* found);
// As find_nearest_symbol, within the symbols' reach as above.
bool find_annotating_symbol(uint16_t address, NearestSymbol* found);
// True when some address has a nearest symbol: a table with a hexadecimal value in it.
bool nearest_symbols_available();
// Releases the sorted copy (start of a run, the end of one, and tests).
void reset_nearest_symbol();
