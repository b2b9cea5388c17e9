// The Cobertura XML report of a coverage map, as CI systems' coverage views read it: one
// class a source file, its routines as methods, its lines of code with their hits and,
// for a line with conditional branches, their condition coverage.
#pragma once

#include <cstdint>
#include <string>

#include "coverage/coverage_map.h"

// timestamp: the report's time, in milliseconds since 1970.
std::string cobertura_report(const CoverageMap& map, const std::string& version, int64_t timestamp);
