/*
 * Writes one lcov record for each file of the map, walking the routines, branches and lines in
 * turn and appending to a single string. Each section counts its found and hit totals while it
 * writes its entries. A file without code still gets a record, with totals of 0.
 */
#include "coverage/lcov_tracefile.h"

#include <cstdint>

namespace {

std::string number(uint64_t value) { return std::to_string(value); }

// Routines outside the listing carry UINT32_MAX as their file, so they match no record and are
// left out. The two passes put the FN lines ahead of the FNDA lines.
void append_routines(const CoverageMap& map, uint32_t file, std::string& out) {
  size_t found = 0;
  size_t hit = 0;
  for (const CoveredRoutine& routine : map.routines) {
    if (routine.file != file) continue;
    out += "FN:" + number(routine.line) + "," + routine.name + "\n";
  }
  for (const CoveredRoutine& routine : map.routines) {
    if (routine.file != file) continue;
    out += "FNDA:" + number(routine.entries) + "," + routine.name + "\n";
    ++found;
    if (routine.entries > 0) ++hit;
  }
  out += "FNF:" + number(found) + "\nFNH:" + number(hit) + "\n";
}

void append_branches(const std::map<uint32_t, CoveredLine>& lines, std::string& out) {
  size_t found = 0;
  size_t hit = 0;
  for (const auto& [line, covered] : lines) {
    for (size_t block = 0; block < covered.branches.size(); ++block) {
      const CoveredBranch& branch = covered.branches[block];
      const std::string at = "BRDA:" + number(line) + "," + number(block) + ",";
      for (int way = 0; way < 2; ++way) {
        const uint64_t times = way == 0 ? branch.taken : branch.not_taken;
        out += at + number(way) + "," + (branch.reached ? number(times) : "-") + "\n";
        ++found;
        if (times > 0) ++hit;
      }
    }
  }
  out += "BRF:" + number(found) + "\nBRH:" + number(hit) + "\n";
}

void append_lines(const std::map<uint32_t, CoveredLine>& lines, std::string& out) {
  size_t hit = 0;
  for (const auto& [line, covered] : lines) {
    out += "DA:" + number(line) + "," + number(covered.hits) + "\n";
    if (covered.hits > 0) ++hit;
  }
  out += "LF:" + number(lines.size()) + "\nLH:" + number(hit) + "\n";
}

}  // namespace

std::string lcov_tracefile(const CoverageMap& map, const std::string& test_name) {
  std::string out;
  for (uint32_t file = 0; file < map.files.size(); ++file) {
    out += "TN:" + test_name + "\nSF:" + map.files[file] + "\n";
    append_routines(map, file, out);
    append_branches(map.lines[file], out);
    append_lines(map.lines[file], out);
    out += "end_of_record\n";
  }
  return out;
}
