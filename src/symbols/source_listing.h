// The source lines of a program as an assembler's listing gives them: for every line
// that holds code or data, its address, its bytes, its file and line number and its
// text; the listed lines without code (comments, equates) are kept too, without bytes,
// for showing the source around a line. Built by the listing readers; looked up by
// address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SourceLine {
  uint16_t address = 0;
  uint32_t byte_count = 0;  // bytes of code or data from address on
  uint32_t first_byte = 0;  // where they start in SourceListing::bytes
  uint32_t file = 0;        // index into SourceListing::files
  uint32_t number = 0;      // line number in that file
  std::string text;         // the source text as written, tabs and all
};

struct SourceListing {
  std::vector<std::string> files;  // the source files (or the listing itself), as named
  std::vector<SourceLine> lines;   // in the listing's order
  std::vector<uint8_t> bytes;
  // The lines that hold bytes, as places in lines, sorted by address (index_source_lines).
  std::vector<uint32_t> by_address;

  // The file index of name, added when new.
  uint32_t file_index(const std::string& name);
  // A listed line, with its bytes of code or data (none for a line without).
  void add_line(uint16_t address, const uint8_t* code, size_t count, uint32_t file, uint32_t number,
                std::string text);
  // More bytes of the last line (a line whose data did not fit on one listing line).
  void add_bytes(const uint8_t* code, size_t count);
  // The byte at `offset` of the line.
  uint8_t byte_of(const SourceLine& line, uint32_t offset) const {
    return bytes[line.first_byte + offset];
  }
};

// Sorts the lines of code by address for the look-ups below (a stable sort: the first
// line listed at an address comes first).
void index_source_lines(SourceListing& listing);
// The line whose bytes hold address, or null; with several, the first listed.
const SourceLine* source_line_at(const SourceListing& listing, uint16_t address);
// The place of the line at or after address in by_address (by_address.size() when none).
size_t source_place_at_or_after(const SourceListing& listing, uint16_t address);
