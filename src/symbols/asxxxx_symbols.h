// The symbols of an ASxxxx assembler's symbol table (the .sym of sdas6808 -s, or the
// table at the end of its listing) or of an sdld6808 map file, told apart from other
// symbol files by their header ("ASxxxx Assembler" or "ASxxxx Linker" on the first line).
//
// The assembler's table holds up to three entries a line, split by "|", each
// "[area] NAME [=] VALUE [flags]", from "Symbol Table" to "Area Table"; a value in an
// area is relative to the area's base, so only the symbols of absolute areas (flag 8
// in the area table), those without an area and those of areas whose base is given
// (set_area_bases, from the program's map) are taken; the rest are counted. The
// map lists "VALUE NAME" under each area's "Value  Global" heading, with final values.
// Names that begin with "." are the assembler's own; l_ and s_ names the linker's
// lengths and starts of areas: neither is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct AsxxxxSymbol {
  std::string name;
  std::string value;    // four hexadecimal digits
  bool equate = false;  // NAME = VALUE in an assembler's table
  // One past the last byte of the module's part of the symbol's area, when its base was
  // given; else 0.
  uint32_t area_end = 0;
};

// An area of an assembler's table: "   1 CODE       size    F   flags    0".
struct AsxxxxArea {
  unsigned number = 0;
  std::string name;
  uint32_t size = 0;
  uint32_t flags = 0;  // 4: overlaid (OVR), 8: absolute
};

// True when the first line of a file is the header of an ASxxxx symbol table, listing
// or map.
bool is_asxxxx_header(const char* line);

class AsxxxxSymbolReader {
 public:
  explicit AsxxxxSymbolReader(const char* first_line);
  // One line of the file (the first one too); symbols ready to be taken go to *ready.
  void take_line(const char* line, std::vector<AsxxxxSymbol>* ready);
  // The areas of the assembler's table read so far (all of them once the file is read).
  const std::vector<AsxxxxArea>& areas() const { return areas_; }
  // Where the module's part of each relocatable area begins, by area name, as the
  // linker placed it: the symbols of those areas are taken at base + value.
  void set_area_bases(std::map<std::string, uint32_t> bases) { bases_ = std::move(bases); }
  // The end of the file: the symbols of absolute areas, and of areas with a base, held
  // until the area table.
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
  std::vector<AsxxxxArea> areas_;
  std::map<std::string, uint32_t> bases_;
  size_t left_out_ = 0;
};
