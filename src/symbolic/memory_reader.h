// The address arguments of the memory commands, and reading a few bytes of EVM memory
// through the monitor's memory display.
#pragma once

#include <cstddef>

#include "symbolic/parsing/expression.h"

// An argument text holds at most 63 characters.
constexpr size_t kArgumentSize = 64;
// The monitor's reply to a memory display, as stored: at most 511 characters.
constexpr size_t kReplySize = 512;
constexpr int kMemoryByteCount = 5;

enum class ScanEnd {
  kEnded,     // the text ran out
  kNoOffset,  // the text ran out right after a sign
  kComplete,  // more text may follow
  kTooLong,   // the argument would not fit in kArgumentSize
};

// Gathers one address argument from *cursor into out (kArgumentSize bytes), joining a
// symbol, its sign and its offset without the blanks between them (x + 10 gives
// x+10), and moves *cursor on. Only the first of several signs counts.
ScanEnd scan_address_argument(const char** cursor, char* out);

// Resolves argument (lower-cased in place) into address (kAddressTextSize bytes); on
// failure shows resolve_expression's message with message_box and returns false.
bool resolve_argument(char* argument, char* address);

// The one or two addresses of a memory display.
struct MemoryRange {
  char first[kAddressTextSize];
  char second[kAddressTextSize];
  bool has_second;
};

// Gathers and resolves md's arguments: the address and an optional second one (more is
// ignored). On failure prints "\n Expected an offset." (a sign with nothing after it,
// or an argument over 63 characters) or shows resolve_expression's message, and
// returns false.
bool gather_memory_range(const char* rest, MemoryRange* range);

// Prints eight blanks and sends "md", the address and the second one when there is one
// (no line end).
void send_memory_display(const MemoryRange& range);

// The first five data bytes of a dump, as the monitor printed them.
struct MemoryBytes {
  char text[kMemoryByteCount][3];
};

// Picks the byte texts out of a stored reply: past the echo line, past the address at
// the start of the dump line and the blanks after it. False when the reply ends first.
bool parse_memory_dump(const char* reply, MemoryBytes* bytes);

// Sends a memory display for the arguments in rest, with CR LF, reads the reply up to
// the prompt (nothing is shown) and parses it. False after an argument message, when
// the EVM stops answering ("No answer from the EVM." shown), or for a reply of another
// shape.
bool read_memory_bytes(const char* rest, MemoryBytes* bytes);
