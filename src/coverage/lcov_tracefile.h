// The lcov tracefile of a coverage map, one record for every source file of the program
// (include files too): its routines (FN, FNDA, FNF, FNH), the outcomes of its conditional
// branches (BRDA, each branch's taken and not taken as two, "-" for a branch never
// reached; BRF, BRH) and its lines of code (DA, LF, LH). genhtml and lcov --summary read it.
#pragma once

#include <string>

#include "coverage/coverage_map.h"

// test_name is the TN line's name (empty for none).
std::string lcov_tracefile(const CoverageMap& map, const std::string& test_name);
