// The record that evmsim --coverage writes (its format is in evmsim(1)): for each address
// the program ran, the times the instruction there ran and its cycles; the outcomes of
// each conditional branch; the calls of each routine that BSR or JSR reached and their
// cycles to the RTS; each interrupt vector's entries, their cycles to the RTI and the
// longest of those.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct InstructionCounts {
  uint64_t count = 0;
  uint64_t cycles = 0;
  uint64_t taken = 0;
  uint64_t not_taken = 0;
  bool branch = false;  // the record has its outcomes
};

struct CallCounts {
  uint64_t calls = 0;
  uint64_t cycles = 0;
};

struct VectorCounts {
  uint16_t routine = 0;
  uint64_t entries = 0;
  uint64_t entry_cycles = 0;
  uint64_t cycles = 0;
  uint64_t longest = 0;
};

struct CoverageRecord {
  uint64_t image = 0;
  unsigned clock_hz = 2000000;
  uint64_t runs = 0;
  std::map<uint16_t, InstructionCounts> instructions;
  std::map<uint16_t, CallCounts> calls;
  std::map<uint16_t, VectorCounts> vectors;  // by the vector's address
};

// Reads the record at path. False with *reason filled ("not a coverage record of
// evmsim", "line N is not ...") when it cannot be read or is not one.
bool read_coverage_record(const char* path, CoverageRecord* record, std::string* reason);
// The same for a record's text.
bool parse_coverage_record(const std::string& text, CoverageRecord* record, std::string* reason);
