// Reading a Motorola assembler's listing: the part of a Motorola-format symbol file
// before its symbol table (the first line that begins with a form feed). Each line of
// code is the address (four hexadecimal digits), a blank, its bytes (two digits each,
// one blank apart) and, from column 21, the source text; a line of an address alone
// (an EQU, an ORG) holds no code. Such a listing names no source file and numbers no
// lines: its lines are placed by the listing's own name and line number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "symbols/source_listing.h"

class MotorolaListingReader {
 public:
  MotorolaListingReader(SourceListing& listing, const std::string& listing_name);
  // One line (its line end taken off), the listing's line number `number`. False once
  // the symbol table has begun.
  bool take_line(const char* line, size_t length, uint32_t number);
  size_t unreadable() const { return unreadable_; }

 private:
  SourceListing& listing_;
  uint32_t file_;
  size_t unreadable_ = 0;
};
