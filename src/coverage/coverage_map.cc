#include "coverage/coverage_map.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string_view>

namespace {

// The HC05's opcodes that matter here: the conditional branches (BRSET and BRCLR, and
// the relative branches but BRA, BRN and BSR), BSR, and the JSRs whose target the
// listing's bytes give.
constexpr uint8_t kBsr = 0xAD;
constexpr uint8_t kJsrDirect = 0xBD;
constexpr uint8_t kJsrExtended = 0xCD;
constexpr uint16_t kFirstVector = 0x1FF0;  // the vectors: $1FF0-$1FFF
constexpr uint16_t kLastVector = 0x1FFE;

bool is_conditional_branch(uint8_t opcode) {
  return opcode <= 0x0F || (opcode >= 0x22 && opcode <= 0x2F);
}

bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
}

bool is_name_char(char c) {
  return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c));
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The label a source line begins with (ASxxxx "NAME:" or "NAME::", Motorola a name in the
// first column), or empty.
std::string label_of(std::string_view text, bool colon_needed) {
  if (text.empty() || !is_name_start(text[0])) return std::string();
  size_t end = 1;
  while (end < text.size() && is_name_char(text[end])) ++end;
  bool colon = end < text.size() && text[end] == ':';
  if (colon_needed && !colon) return std::string();
  return std::string(text.substr(0, end));
}

// The operation of a line: its first word after the label.
std::string operation_of(std::string_view text) {
  size_t at = 0;
  if (!text.empty() && is_name_start(text[0])) {
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
  }
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  size_t end = at;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ';') ++end;
  return lower(text.substr(at, end - at));
}

// A line of data (.db, .dw, FCB, FDB ...) holds bytes but no code.
bool holds_data(std::string_view text) {
  static const std::set<std::string> kData = {"fcb", "fdb",  "fcc",  "rmb",  "db",   "dw",
                                              "ds",  "dc.b", "dc.w", "ds.b", "byte", "word"};
  const std::string operation = operation_of(text);
  return (!operation.empty() && operation[0] == '.') || kData.count(operation) > 0;
}

std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// The name of the routine at address: the label of its line of code, or of a line at
// the same address without bytes before it (a label alone, or a macro's call whose
// expansion holds the code); else its address.
std::string routine_name(const SourceListing& listing, uint16_t address) {
  std::string before;
  for (const SourceLine& line : listing.lines) {
    if (line.address != address) continue;
    if (line.byte_count > 0) {
      std::string label = label_of(line.text, false);
      if (!label.empty()) return label;
      if (!before.empty()) return before;
    } else if (before.empty()) {
      before = label_of(line.text, true);
    }
  }
  if (!before.empty()) return before;
  // A macro's call in a relocatable area keeps its offset in the area, its expansion
  // the linked address: the call is the line of the same number.
  if (const SourceLine* code = source_line_at(listing, address)) {
    for (const SourceLine& line : listing.lines) {
      if (line.file != code->file || line.number != code->number) continue;
      std::string label = label_of(line.text, true);
      if (!label.empty()) return label;
    }
  }
  return "$" + hex4(address);
}

std::string in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.starts_with("/")) return name;
  return folder + name;
}

// The routines' addresses: the targets of the listing's BSRs and JSRs, the words of its
// interrupt vectors, and the routines the record saw called or entered.
std::set<uint16_t> routine_addresses(const CoverageRecord& record, const SourceListing& listing) {
  std::set<uint16_t> found;
  for (uint32_t place : listing.by_address) {
    const SourceLine& line = listing.lines[place];
    const uint8_t first = listing.byte_of(line, 0);
    if (first == kBsr && line.byte_count >= 2)
      found.insert(
          static_cast<uint16_t>(line.address + 2 + static_cast<int8_t>(listing.byte_of(line, 1))));
    if (first == kJsrDirect && line.byte_count >= 2) found.insert(listing.byte_of(line, 1));
    if (first == kJsrExtended && line.byte_count >= 3)
      found.insert(static_cast<uint16_t>(listing.byte_of(line, 1) << 8 | listing.byte_of(line, 2)));
    for (uint32_t i = 0; i + 1 < line.byte_count; ++i) {
      const uint32_t at = line.address + i;
      if (at >= kFirstVector && at <= kLastVector && at % 2 == 0)
        found.insert(
            static_cast<uint16_t>(listing.byte_of(line, i) << 8 | listing.byte_of(line, i + 1)));
    }
  }
  for (const auto& [address, calls] : record.calls) found.insert(address);
  for (const auto& [vector, counts] : record.vectors) found.insert(counts.routine);
  return found;
}

class Mapper {
 public:
  Mapper(const CoverageRecord& record, const SourceListing& listing, const std::string& folder)
      : record_(record), listing_(listing) {
    for (const std::string& file : listing.files) map_.files.push_back(in_folder(folder, file));
    map_.lines.resize(map_.files.size());
    map_.clock_hz = record.clock_hz;
  }

  CoverageMap build() {
    map_lines();
    count_unlisted();
    map_routines();
    map_vectors();
    return std::move(map_);
  }

 private:
  void map_lines() {
    for (uint32_t place : listing_.by_address) {
      const SourceLine& line = listing_.lines[place];
      CoveredLine covered;
      bool ran = false;
      for (uint32_t i = 0; i < line.byte_count; ++i) {
        const auto address = static_cast<uint16_t>(line.address + i);
        if (!listed_.insert(address).second) continue;  // an earlier line holds it
        auto seen = record_.instructions.find(address);
        if (seen == record_.instructions.end()) continue;
        ran = ran || seen->second.count > 0;
        covered.hits = std::max(covered.hits, seen->second.count);
        covered.cycles += seen->second.cycles;
        if (seen->second.branch)
          covered.branches.push_back({true, seen->second.taken, seen->second.not_taken});
      }
      if (!ran && holds_data(line.text)) continue;
      if (covered.branches.empty() && is_conditional_branch(listing_.byte_of(line, 0)))
        covered.branches.push_back({});
      CoveredLine& into = map_.lines[line.file][line.number];
      into.hits = std::max(into.hits, covered.hits);
      into.cycles += covered.cycles;
      into.branches.insert(into.branches.end(), covered.branches.begin(), covered.branches.end());
    }
  }

  void count_unlisted() {
    for (const auto& [address, counts] : record_.instructions) {
      map_.total_cycles += counts.cycles;
      if (listed_.count(address) > 0 || counts.count == 0) continue;
      if (map_.unlisted_addresses == 0) map_.first_unlisted = address;
      ++map_.unlisted_addresses;
      map_.unlisted_runs += counts.count;
    }
    for (const auto& [vector, counts] : record_.vectors) map_.total_cycles += counts.entry_cycles;
  }

  void map_routines() {
    const std::set<uint16_t> addresses = routine_addresses(record_, listing_);
    for (uint16_t address : addresses) {
      CoveredRoutine routine;
      routine.address = address;
      routine.name = routine_name(listing_, address);
      if (const SourceLine* line = source_line_at(listing_, address)) {
        routine.file = line->file;
        routine.line = line->number;
      } else {
        routine.file = UINT32_MAX;  // not in the listing
      }
      auto calls = record_.calls.find(address);
      if (calls != record_.calls.end()) {
        routine.calls = calls->second.calls;
        routine.cycles_with_calls = calls->second.cycles;
      }
      routine.entries = routine.calls;
      for (const auto& [vector, counts] : record_.vectors) {
        if (counts.routine != address) continue;
        routine.entries += counts.entries;
        routine.own_cycles += counts.entry_cycles;
        routine.cycles_with_calls += counts.cycles;
      }
      auto first = record_.instructions.find(address);
      if (routine.entries == 0 && first != record_.instructions.end())
        routine.entries = first->second.count;
      map_.routines.push_back(routine);
    }
    // Each instruction's cycles go to the routine it lies in: from a routine's address to
    // the next routine's; those before the first are outside every routine.
    for (const auto& [address, counts] : record_.instructions) {
      auto after = std::upper_bound(
          map_.routines.begin(), map_.routines.end(), address,
          [](uint16_t at, const CoveredRoutine& routine) { return at < routine.address; });
      if (after == map_.routines.begin())
        map_.outside_cycles += counts.cycles;
      else
        std::prev(after)->own_cycles += counts.cycles;
    }
  }

  void map_vectors() {
    for (const auto& [vector, counts] : record_.vectors) {
      // The routine's address by value: a lambda of C++20 may name a structured binding,
      // clang 14 (clang-tidy's) may not.
      const uint16_t address = counts.routine;
      auto routine =
          std::find_if(map_.routines.begin(), map_.routines.end(),
                       [address](const CoveredRoutine& r) { return r.address == address; });
      map_.vectors.push_back(
          {vector, routine != map_.routines.end() ? routine->name : "$" + hex4(counts.routine),
           counts.entries, counts.cycles, counts.longest});
    }
  }

  const CoverageRecord& record_;
  const SourceListing& listing_;
  CoverageMap map_;
  std::set<uint16_t> listed_;
};

}  // namespace

CoverageMap map_coverage(const CoverageRecord& record, const SourceListing& listing,
                         const std::string& folder) {
  return Mapper(record, listing, folder).build();
}
