/*
 * Formats a coverage map as two plain-text tables with fixed column widths, one of routines and
 * one of interrupt vectors. Numbers are turned into strings first, so that a heading, a routine
 * and a total can share the same row layout. The map is only read; sorting is done on pointers to
 * its routines.
 */
#include "coverage/cycle_profile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The 100.0 makes the division floating-point: 1 of 3 gives "33.3%". An empty record has a whole
// of 0 and gives "0.0%".
std::string share(uint64_t part, uint64_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", whole == 0 ? 0.0 : 100.0 * part / whole);
  return text;
}

std::string row(const std::string& name, const std::string& address, const std::string& calls,
                const std::string& own, const std::string& with, const std::string& part) {
  char text[256];
  std::snprintf(text, sizeof text, "%-20s %-7s %12s %14s %14s %7s\n", name.c_str(), address.c_str(),
                calls.c_str(), own.c_str(), with.c_str(), part.c_str());
  return text;
}

std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04X", value);
  return text;
}

// 150 cycles at 2000000 Hz give "75.0". clock_hz must not be 0, which the record's parser ensures.
std::string microseconds(uint64_t cycles, unsigned clock_hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 1e6 * static_cast<double>(cycles) / clock_hz);
  return text;
}

std::string routines_table(const CoverageMap& map) {
  std::vector<const CoveredRoutine*> sorted;
  for (const CoveredRoutine& routine : map.routines) sorted.push_back(&routine);
  // A stable sort leaves routines with equal cycles in address order, so the same map gives the
  // same table.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CoveredRoutine* a, const CoveredRoutine* b) {
                     return a->own_cycles > b->own_cycles;
                   });
  std::string out = row("routine", "at", "calls", "own cycles", "with called", "share");
  for (const CoveredRoutine* routine : sorted) {
    // A routine with neither calls nor timed interrupt cycles, such as one reached by a jump,
    // shows "-" rather than a misleading 0.
    const bool timed = routine->cycles_with_calls > 0 || routine->calls > 0;
    // The "calls" column shows entries, which include interrupts, or the runs of the first
    // instruction when there were none.
    out += row(routine->name, hex4(routine->address), std::to_string(routine->entries),
               std::to_string(routine->own_cycles),
               timed ? std::to_string(routine->cycles_with_calls) : "-",
               share(routine->own_cycles, map.total_cycles));
  }
  // The own cycles of the routines and this row add up to the "(all)" row. The "with called"
  // column does not add up, because a caller's figure includes the routines it called.
  out += row("(outside routines)", "", "", std::to_string(map.outside_cycles), "",
             share(map.outside_cycles, map.total_cycles));
  out += row("(all)", "", "", std::to_string(map.total_cycles), "",
             share(map.total_cycles, map.total_cycles));
  return out;
}

std::string vectors_table(const CoverageMap& map) {
  if (map.vectors.empty()) return "No interrupt was taken.\n";
  char text[256];
  std::snprintf(text, sizeof text, "%-7s %-20s %10s %14s %16s %14s\n", "vector", "routine",
                "entries", "cycles/entry", "longest cycles", "longest us");
  std::string out = text;
  for (const CoveredVector& vector : map.vectors) {
    // Whole cycles, rounded down: 301 cycles in 2 entries give 150.
    const uint64_t per_entry = vector.entries == 0 ? 0 : vector.cycles / vector.entries;
    std::snprintf(
        text, sizeof text, "%-7s %-20s %10llu %14llu %16llu %14s\n", hex4(vector.vector).c_str(),
        vector.routine.c_str(), static_cast<unsigned long long>(vector.entries),
        static_cast<unsigned long long>(per_entry), static_cast<unsigned long long>(vector.longest),
        microseconds(vector.longest, map.clock_hz).c_str());
    out += text;
  }
  return out;
}

}  // namespace

std::string cycle_profile(const CoverageMap& map) {
  return "Cycles by routine (bus cycles at " + std::to_string(map.clock_hz) + " Hz):\n" +
         routines_table(map) + "\nInterrupts, from entry to RTI:\n" + vectors_table(map);
}
