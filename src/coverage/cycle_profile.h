// The cycle profile of a coverage map, as text: a table of the routines sorted by the
// cycles of their own (name, address, calls, own cycles, cycles with what they called,
// share of the whole), the code outside every routine, and for each interrupt vector the
// entries, the cycles per entry and the longest run from an entry to its RTI, in cycles
// and in microseconds at the board's clock.
#pragma once

#include <string>

#include "coverage/coverage_map.h"

std::string cycle_profile(const CoverageMap& map);
