// Hexadecimal numbers as the monitor reads and writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace evm {

// The value of one hexadecimal digit of either case, or -1.
int hex_digit_value(char c);

// Reads a number of 1 to 4 hexadecimal digits, optionally preceded by '$', filling value and
// the count of digits. False for anything else (no digits, a bad digit, more than 4 digits).
bool parse_hex_number(std::string_view text, uint16_t* value, int* digits = nullptr);

// value as two / four upper-case hexadecimal digits.
std::string hex2(unsigned value);
std::string hex4(unsigned value);

}  // namespace evm
