// The symbol nearest at or below an address, as whr finds it: the greatest value not
// above the address, and among equal values the last name in name order. Symbols whose
// value is not lower-case hexadecimal are passed over; only a value's last four digits
// count. The symbols are sorted by value once for each table, so a look-up is a binary
// search.
#pragma once

#include <cstdint>

struct NearestSymbol {
  const char* name;   // the record's name, valid until the table changes
  uint16_t distance;  // address - the symbol's value
};

// True with *found filled when a symbol lies at or below address; false when none does
// (or no symbols are loaded, or there was no memory for the sorted copy).
bool find_nearest_symbol(uint16_t address, NearestSymbol* found);
// True when some address has a nearest symbol: a table with a hexadecimal value in it.
bool nearest_symbols_available();
// Releases the sorted copy (start of a run, the end of one, and tests).
void reset_nearest_symbol();
