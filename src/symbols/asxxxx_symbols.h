// The symbols of an ASxxxx assembler's symbol table (the .sym of sdas6808 -s, or the
// table at the end of its listing) or of an sdld6808 map file, told apart from other
// symbol files by their header ("ASxxxx Assembler" or "ASxxxx Linker" on the first line).
//
// The assembler's table holds up to three entries a line, split by "|", each
// "[area] NAME [=] VALUE [flags]", from "Symbol Table" to "Area Table"; a value in an
// area is relative to the area's base, so only the symbols of absolute areas (flag 8
// in the area table) and those without an area are taken; the rest are counted. The
// map lists "VALUE NAME" under each area's "Value  Global" heading, with final values.
// Names that begin with "." are the assembler's own; l_ and s_ names the linker's
// lengths and starts of areas: neither is taken.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct AsxxxxSymbol {
  std::string name;
  std::string value;  // four hexadecimal digits
  bool equate = false;  // NAME = VALUE in an assembler's table
};

// True when the first line of a file is the header of an ASxxxx symbol table, listing
// or map.
bool is_asxxxx_header(const char* line);

class AsxxxxSymbolReader {
 public:
  explicit AsxxxxSymbolReader(const char* first_line);
  // One line of the file (the first one too); symbols ready to be taken go to *ready.
  void take_line(const char* line, std::vector<AsxxxxSymbol>* ready);
  // The end of the file: the symbols of absolute areas, held until the area table.
  void finish(std::vector<AsxxxxSymbol>* ready);
  size_t left_out() const { return left_out_; }
  // A map (whose values do not say which are equates), not an assembler's table.
  bool is_map() const { return map_; }

 private:
  struct Held {
    AsxxxxSymbol symbol;
    unsigned area;
  };
  enum class Section { kNone, kSymbols, kAreas, kMapValues };
  void take_symbol_entry(const std::string& entry, std::vector<AsxxxxSymbol>* ready);
  void take_area_line(const std::string& line);
  void take_map_line(const std::string& line, std::vector<AsxxxxSymbol>* ready);

  bool map_;
  Section section_ = Section::kNone;
  std::vector<Held> held_;
  std::vector<unsigned> absolute_areas_;
  size_t left_out_ = 0;
};
