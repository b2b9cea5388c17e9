// Reading the listing of the ASxxxx assembler sdas6808: the .lst it writes, or the .rst
// of the same listing in which sdld6808 -u has put the linked addresses and bytes.
//
// After a page header (a form feed, "ASxxxx Assembler ...", the radix line, the title,
// the subtitle and a blank line) each line has fixed columns: two of error flags, the
// location (columns 3-6), up to six bytes (from column 8, each byte two digits and a
// blank, maybe behind one flag character of -f/-ff), the cycle count in brackets, the
// source line number (decimal, right-aligned in columns 26-30) and from column 32 the
// source text. A line of more bytes than fit goes on over lines of bytes alone. Line
// numbers count lines of the file being read: they start again at 1 inside an include
// file, and inside a macro's expansion, whose lines belong here to the line that
// called the macro. The symbol table, when the listing carries one, ends the lines.
//
// A .lst holds final addresses only for absolute areas ((ABS) on .area); the lines of
// other areas are left out of it and counted.
//
// The symbols the listing defines are taken too: each label (NAME: or NAME:: before a
// statement) at its line's location, where that is final, and each equate (NAME = ...,
// == or =:) with the value listed in columns 21-24. Reusable local labels (1$) are not
// symbols. A label reaches to the end of the part of its area it stands in: the
// module's part of a relocatable area, or the run from an .org in an absolute one, up
// to its last byte or the last byte an .ds, .blkb, .blkw or .rmb reserves. A label on a
// line without bytes (nor reserved ones) stands at the next line of bytes: sdld6808 -u
// leaves the location of some such lines (a macro's call) relative.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "symbols/source_listing.h"

class AsxxxxListingReader {
 public:
  // How many lines a source file named in an .include has, 0 when it cannot be told;
  // with it an include file's end is found even where the line numbers cannot show it.
  using LinesInFile = std::function<uint32_t(const std::string& name)>;
  // main_file names the source file of the listing's own lines; relocated: a .rst.
  AsxxxxListingReader(SourceListing& listing, const std::string& main_file, bool relocated,
                      LinesInFile lines_in_file);
  // One line of the listing, its line end taken off. False once nothing more is to be
  // read (the symbol table has begun, or the listing was refused).
  bool take_line(const char* line, size_t length);
  // Why the listing cannot be read (a radix other than hexadecimal, addresses that are
  // not 16 bits), or null.
  const char* refusal() const { return refusal_; }
  size_t unreadable() const { return unreadable_; }
  size_t left_out() const { return left_out_; }
  // Once every line has been taken: the module's name (when the listing named one) and
  // its symbols, their reach worked out.
  void finish(ListingModule* module) const;

 private:
  struct Frame {
    uint32_t file;
    uint32_t last;    // the last line number seen in it
    uint32_t length;  // its number of lines, 0 when not known
  };
  struct Macro {
    std::string name;
    uint32_t body;  // lines between .macro and .endm
  };
  struct Area {
    std::string name;
    bool absolute;
    size_t segment;  // the part of it the lines go into now
  };
  struct Symbol {
    ListedSymbol symbol;
    size_t segment;
  };
  bool take_header_line(const char* line, size_t length);
  void take_listed_line(const char* line, size_t length, uint32_t number);
  uint32_t place_line(uint32_t number, uint32_t* file, bool* expansion);
  void leave_ended_includes(uint32_t number);
  void note_statement(const std::string& text);
  void note_area(const std::string& operand);
  void begin_expansion(uint32_t limit);
  void note_symbols(const std::string& text, const char* line, size_t length, bool located,
                    uint16_t address, bool has_bytes);
  void place_waiting_labels(uint16_t address);
  void note_reserve(const std::string& op, const std::string& operand);
  void begin_segment();

  SourceListing& listing_;
  bool relocated_;
  std::vector<Frame> frames_;
  std::vector<Area> areas_;
  size_t area_ = 0;                     // the area the lines go into
  std::vector<uint32_t> segment_ends_;  // one past the last byte of each part of an area
  uint32_t reserve_ = 0;                // bytes the statement being listed reserves (.ds)
  std::vector<Symbol> symbols_;
  // Labels of lines without bytes, whose location a .rst may leave unrelocated (a macro's
  // call): they take the address of the next line of bytes in their part of the area.
  std::vector<size_t> waiting_labels_;
  std::string module_name_;
  LinesInFile lines_in_file_;
  std::vector<Macro> macros_;
  std::string macro_defined_;  // the macro whose definition is being listed
  uint32_t macro_from_ = 0;    // the line of its .macro
  bool in_absolute_area_ = false;
  // Lines of an expansion follow: numbered from 1 up to expansion_limit_.
  bool expanding_ = false;
  uint32_t expansion_last_ = 0;
  uint32_t expansion_limit_ = 0;
  std::string include_pending_;   // the file an .include line names, until its first line
  bool last_line_taken_ = false;  // a line of bytes alone belongs to the line before
  int header_lines_left_ = 0;
  const char* refusal_ = nullptr;
  size_t unreadable_ = 0;
  size_t left_out_ = 0;
};
