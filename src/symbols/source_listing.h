// The source lines of a program as its assembler's listings give them, the one place
// where vok (source lines, list, whr), coverage and a debugger map addresses to lines
// and back. A program is one listing or several (one per module of a program linked
// from several, each module's .rst); `modules` names each listing with the range of its
// lines and the symbols it defines. For every line that holds code or data: its
// address, its bytes, its file and line number and its text; the listed lines without
// code (comments, equates) are kept too, without bytes, for showing the source around a
// line. Built by the listing readers (listing_file: load_program_listings); looked up by
// address (source_line_at) or walked in order (lines, by_address).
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

// A symbol a listing defines: a label at its final address (only where the listing
// holds final addresses: a .rst, or an absolute area), or an equate with its value.
struct ListedSymbol {
  std::string name;  // as written
  uint16_t value = 0;
  bool equate = false;
  // A label's reach: one past the last byte of the part of its area it stands in (the
  // module's part of a relocatable area, the run from an .org in an absolute one); 0
  // when not known.
  uint32_t area_end = 0;
};

// One listing of the program: a module's.
struct ListingModule {
  std::string name;         // the .module's name, else the listing's name without extension
  std::string listing;      // the listing's path, as it was named
  uint32_t first_line = 0;  // its lines in SourceListing::lines: first_line on
  uint32_t line_count = 0;
  std::vector<ListedSymbol> symbols;  // in the listing's order
};

struct SourceListing {
  std::vector<ListingModule> modules;  // in the order they were read
  std::vector<std::string> files;      // the source files (or the listing itself), as named
  std::vector<SourceLine> lines;       // in the listing's order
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
