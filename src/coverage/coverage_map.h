// A coverage record laid over the program's listing: for every source line that holds
// code, the times it ran and the outcomes of its conditional branch; the program's
// routines (a label that a BSR or JSR calls or an interrupt vector names) with their
// entries and cycles; the vectors' longest runs; and what ran where no listing has code.
// The lcov tracefile, the Cobertura report and the cycle profile are all written from it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "coverage/coverage_record.h"
#include "symbols/source_listing.h"

struct CoveredBranch {
  bool reached = false;  // the branch ran at least once
  uint64_t taken = 0;
  uint64_t not_taken = 0;
};

struct CoveredLine {
  uint64_t hits = 0;  // the most times one of its instructions ran
  uint64_t cycles = 0;
  std::vector<CoveredBranch> branches;  // one for each conditional branch it holds
};

struct CoveredRoutine {
  std::string name;
  uint16_t address = 0;
  uint32_t file = 0;  // into CoverageMap::files
  uint32_t line = 0;
  uint64_t entries = 0;            // calls and interrupts, else the runs of its first instruction
  uint64_t calls = 0;              // by BSR and JSR
  uint64_t own_cycles = 0;         // of its instructions (to the next routine) and entries
  uint64_t cycles_with_calls = 0;  // from its calls and interrupts to their RTS or RTI
};

struct CoveredVector {
  uint16_t vector = 0;
  std::string routine;
  uint64_t entries = 0;
  uint64_t cycles = 0;  // entries to RTI, all of them
  uint64_t longest = 0;
};

struct CoverageMap {
  std::vector<std::string> files;
  std::vector<std::map<uint32_t, CoveredLine>> lines;  // per file, by line number
  std::vector<CoveredRoutine> routines;                // in the order of their addresses
  std::vector<CoveredVector> vectors;
  uint64_t total_cycles = 0;    // of every instruction and interrupt entry of the record
  uint64_t outside_cycles = 0;  // of the code before the first routine
  // Instructions of the record that no line of the listing holds.
  size_t unlisted_addresses = 0;
  uint64_t unlisted_runs = 0;
  uint16_t first_unlisted = 0;
  unsigned clock_hz = 2000000;
};

// folder is put before the listing's relative file names (the listing's own folder).
CoverageMap map_coverage(const CoverageRecord& record, const SourceListing& listing,
                         const std::string& folder);
