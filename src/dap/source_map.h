// Source lines and addresses through the session's listing: where a line's code
// starts, which line an address is on, the files as a client names them, and the
// calls (BSR, JSR) that the steps pass over and the stack walk confirms.
#pragma once

#include <cstdint>
#include <string>

#include "symbols/source_listing.h"

// The listing's file that a client's path names: the same path, else the same file
// name, else the same name without its extension (t.asm for a listing of t.rst); -1
// when none does.
int listing_file_of(const SourceListing& listing, const std::string& path);
// The path a client is given for the listing's file index: beside the listing when
// the listing names it without a folder.
std::string client_path_of(const SourceListing& listing, uint32_t file,
                           const std::string& listing_name);

// Where a breakpoint on line `line` of file goes.
struct LinePlace {
  bool found = false;
  uint16_t address = 0;
  uint32_t line = 0;   // the line whose code it is (a label's line moves to the next)
  std::string reason;  // when not found
};
LinePlace address_of_line(const SourceListing& listing, uint32_t file, uint32_t line);

// The line whose code holds address, or null.
const SourceLine* line_at(const SourceListing& listing, uint16_t address);

// The length of a call instruction (BSR, JSR in any mode) that starts with opcode, or 0
// when it is no call.
int call_length(uint8_t opcode);
// True when the listing shows a call instruction that ends right before address: the
// address is then a return address.
bool listing_call_before(const SourceListing& listing, uint16_t address);
// The instruction text of a listed line: its labels and comment left out.
std::string instruction_text(const std::string& source);
