#include "core/hex_text.h"

namespace evm {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parse_hex_number(std::string_view text, uint16_t* value, int* digits) {
  if (!text.empty() && text.front() == '$') text.remove_prefix(1);
  if (text.empty() || text.size() > 4) return false;
  unsigned result = 0;
  for (char c : text) {
    const int digit = hex_digit_value(c);
    if (digit < 0) return false;
    result = result << 4 | static_cast<unsigned>(digit);
  }
  *value = static_cast<uint16_t>(result);
  if (digits != nullptr) *digits = static_cast<int>(text.size());
  return true;
}

namespace {

std::string hex_digits(unsigned value, int count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(count), '0');
  for (int i = count - 1; i >= 0; --i, value >>= 4)
    text[static_cast<size_t>(i)] = kDigits[value & 0xF];
  return text;
}

}  // namespace

std::string hex2(unsigned value) { return hex_digits(value, 2); }
std::string hex4(unsigned value) { return hex_digits(value, 4); }

}  // namespace evm
