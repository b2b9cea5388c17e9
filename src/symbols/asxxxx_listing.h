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
  };
  bool take_header_line(const char* line, size_t length);
  void take_listed_line(const char* line, size_t length, uint32_t number);
  uint32_t place_line(uint32_t number, uint32_t* file, bool* expansion);
  void leave_ended_includes(uint32_t number);
  void note_statement(const std::string& text);
  void note_area(const std::string& operand);
  void begin_expansion(uint32_t limit);

  SourceListing& listing_;
  bool relocated_;
  std::vector<Frame> frames_;
  std::vector<Area> areas_;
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
