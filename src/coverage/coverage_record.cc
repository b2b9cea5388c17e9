/*
 * Parses the text record line by line into a CoverageRecord that the mapping code then reads. A
 * file is first gathered into one string, so files and in-memory texts go through the same parser.
 * After the version line, each non-blank line is split into words and offered first as a header,
 * then as counts; one that neither accepts ends the parse with its line number. Count lines need
 * no set order, since they are stored by address.
 */
#include "coverage/coverage_record.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>
#include <string_view>
#include <vector>

#include "console/dos_text_reader.h"

namespace {

constexpr std::string_view kVersionLine = "evmsim-coverage 1";
// Far above the record of 64 KB of code: one line an address, a few numbers each.
constexpr uint64_t kMostBytes = 64u << 20;

// Runs of blanks yield no empty words, so "i  0100 3 6" and "i 0100 3 6" split alike. The words
// are views into line and die with its contents.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// The whole word must be digits of the base: from_chars reports a value beyond 64 bits as a
// failure, and stop != end catches trailing characters such as the "x" in "12x".
bool number_of(std::string_view word, int base, uint64_t* value) {
  const char* end = word.data() + word.size();
  auto [stop, failure] = std::from_chars(word.data(), end, *value, base);
  return !word.empty() && failure == std::errc() && stop == end;
}

bool address_of(std::string_view word, uint16_t* address) {
  uint64_t value = 0;
  // Exactly four hex digits, so the value always fits the cast to 16 bits.
  if (word.size() != 4 || !number_of(word, 16, &value)) return false;
  *address = static_cast<uint16_t>(value);
  return true;
}

// words[first..] as decimal numbers, exactly count of them.
bool numbers_of(const std::vector<std::string_view>& words, size_t first, size_t count,
                uint64_t* numbers) {
  if (words.size() != first + count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!number_of(words[first + i], 10, &numbers[i])) return false;
  return true;
}

// A repeated header replaces the earlier value. False also means "not a header", after which the
// caller tries take_counts.
bool take_header(const std::vector<std::string_view>& words, CoverageRecord* record) {
  uint64_t value = 0;
  if (words.size() != 2) return false;
  if (words[0] == "image") return number_of(words[1], 16, &record->image);
  if (words[0] == "runs") return number_of(words[1], 10, &record->runs);
  // Zero is refused because the cycle profile divides by the clock; the upper bound keeps the cast
  // from losing digits.
  if (words[0] == "clock" && number_of(words[1], 10, &value) && value > 0 && value <= UINT32_MAX) {
    record->clock_hz = static_cast<unsigned>(value);
    return true;
  }
  return false;
}

bool take_counts(const std::vector<std::string_view>& words, CoverageRecord* record) {
  uint16_t address = 0;
  uint16_t routine = 0;
  uint64_t n[4] = {};
  if (words.size() < 2 || !address_of(words[1], &address)) return false;
  // "i" and "b" lines share one entry for an address, in either order, and repeated lines add up:
  // "i 0100 3 6" and "i 0100 2 4" give count 5 and cycles 10.
  if (words[0] == "i" && numbers_of(words, 2, 2, n)) {
    InstructionCounts& counts = record->instructions[address];
    counts.count += n[0];
    counts.cycles += n[1];
    return true;
  }
  if (words[0] == "b" && numbers_of(words, 2, 2, n)) {
    InstructionCounts& counts = record->instructions[address];
    counts.taken += n[0];
    counts.not_taken += n[1];
    counts.branch = true;
    return true;
  }
  if (words[0] == "c" && numbers_of(words, 2, 2, n)) {
    CallCounts& calls = record->calls[address];
    calls.calls += n[0];
    calls.cycles += n[1];
    return true;
  }
  // Seven words: the vector's address, the routine's address, then entries, entry cycles, cycles
  // and longest. Unlike the other kinds, a second line for the same vector replaces the first.
  if (words[0] == "v" && words.size() > 2 && address_of(words[2], &routine) &&
      numbers_of(words, 3, 4, n)) {
    record->vectors[address] = {routine, n[0], n[1], n[2], n[3]};
    return true;
  }
  return false;
}

}  // namespace

// *record is reset first; after a failure it may hold the lines taken before the bad one, so use
// it only on true.
bool parse_coverage_record(const std::string& text, CoverageRecord* record, std::string* reason) {
  *record = CoverageRecord{};
  std::istringstream lines(text);
  std::string line;
  size_t number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1) {
      if (line != kVersionLine) {
        *reason = "not a coverage record of evmsim (its first line is not \"" +
                  std::string(kVersionLine) + "\")";
        return false;
      }
      continue;
    }
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;
    if (!take_header(words, record) && !take_counts(words, record)) {
      *reason = "line " + std::to_string(number) + " is not a line of a coverage record";
      return false;
    }
  }
  // An empty text gives getline no line at all, so the version check above never ran.
  if (number == 0) {
    *reason = "empty, not a coverage record of evmsim";
    return false;
  }
  return true;
}

bool read_coverage_record(const char* path, CoverageRecord* record, std::string* reason) {
  DosTextReader reader;
  if (!reader.open_regular(path)) {
    *reason = errno != 0 ? std::strerror(errno) : "not a regular file";
    return false;
  }
  std::string text;
  char piece[4096];
  size_t length = 0;
  while (reader.read_line(piece, sizeof piece, &length)) {
    text.append(piece, length);
    if (text.size() > kMostBytes) {
      *reason = "larger than 64 MB, not a coverage record";
      return false;
    }
  }
  return parse_coverage_record(text, record, reason);
}
