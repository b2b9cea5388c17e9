// The file of --coverage: the record of what the user's program ran, written when evmsim
// ends and merged into a record of the same program that the file already holds. Its
// text (documented in evmsim.1), a line each:
//
//   evmsim-coverage 1                    the format and its version
//   image 0123456789ABCDEF               the hash of the program's loaded image
//   clock 2000000                        the board's bus clock in Hz
//   runs N                               the runs of evmsim merged in it
//   i ADDR COUNT CYCLES                  an instruction: times run, cycles taken
//   b ADDR TAKEN NOT_TAKEN               a conditional branch's outcomes
//   c ADDR CALLS CYCLES                  a routine that BSR or JSR called, its time
//   v VECTOR ROUTINE ENTRIES ENTRY_CYCLES CYCLES LONGEST   an interrupt vector taken
//
// Addresses are four hexadecimal digits, every other number decimal; only what is not
// zero is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/execution_record.h"

namespace evm {

inline constexpr std::string_view kCoverageVersionLine = "evmsim-coverage 1";

struct CoverageHeader {
  uint64_t image = 0;
  unsigned clock_hz = 0;
  uint64_t runs = 0;
};

std::string coverage_text(const CoverageHeader& header, const ExecutionRecord& record);
// Reads a record's text, adding its counts to record. False with error filled for a text
// that is not a record of this version.
bool read_coverage_text(std::string_view text, CoverageHeader* header, ExecutionRecord* record,
                        std::string* error);

// True when path can take a record at the end: it does not exist, or it is a regular
// file that holds a record. False with error filled otherwise, so that a run is not
// recorded in vain.
bool coverage_file_usable(const std::string& path, std::string* error);

// Writes this run's record into path: alone when path does not exist, merged with the
// record it holds of the same image otherwise (the runs added up). A file that is not a
// regular file, is not a record, or is the record of another image is left as it is,
// false with error filled.
bool save_coverage(const std::string& path, const CoverageHeader& run,
                   const ExecutionRecord& record, std::string* error);

}  // namespace evm
