// Symbolic expressions: a symbol or a hexadecimal number, optionally plus or minus a
// hexadecimal offset, turned into an address text.
#pragma once

#include <cstddef>

constexpr size_t kAddressTextSize = 24;  // the longest address text is 20 characters
constexpr size_t kErrorTextSize = 256;

// Lower-cases text in place and resolves it. Returns 1 with the address text in out
// (kAddressTextSize bytes), or 0 with the message in error (kErrorTextSize bytes).
int resolve_expression(char* text, char* out, char* error);
// Pads text (kAddressTextSize bytes) in place to four digits, or puts "???" in front of
// an empty text or one of five or more characters.
void pad_hex4(char* text);
// True when every character is 0-9 or a-f; an empty text counts as true.
bool is_lower_hex(const char* text);
// out = base +/- offset (each read as 16-bit hexadecimal) as four upper-case digits;
// returns 0 with out empty when either is not lower-case hexadecimal.
int apply_hex_offset(const char* base, const char* offset, int sign, char* out);
