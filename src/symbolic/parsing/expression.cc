#include "symbolic/parsing/expression.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/screen.h"
#include "console/text_helpers.h"
#include "symbolic/parsing/split_field.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"

namespace {

// Puts the symbol's value, padded by pad_hex4, into out (kAddressTextSize bytes) and
// returns 1, or returns 0 when the name is not in the table. With no symbols loaded it
// first shows the no-symbols screen.
int lookup_symbol_value(const char* name, char* out);

// Base, tail and offset hold at most 63 characters each; longer ones are cut.
constexpr size_t kFieldSize = 64;

int hex_digit_value(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Reads lower-case hexadecimal digits; only the last four count. An empty text is 0.
uint16_t read_hex16(const char* text) {
  uint16_t value = 0;
  for (const char* p = text; *p; ++p)
    value = static_cast<uint16_t>((value << 4) | hex_digit_value(*p));
  return value;
}

const char* skip_blanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// A name two modules define is not in the table under its own name: the message lists
// where it is.
void not_in_table(const char* base, char* error) {
  if (const std::string* places = ambiguous_symbol(base)) {
    format_error_text(error, kErrorTextSize, "Symbol (%s) is in more than one module: %s.", base,
                      places->c_str());
    return;
  }
  format_error_text(error, kErrorTextSize, "Symbol (%s) not in symbol table.", base);
}

int resolve_bare(const char* base, char* out, char* error) {
  if (base[0] == '\0') {
    format_error_text(error, kErrorTextSize, "Input was an empty string.");
    return 0;
  }
  if (lookup_symbol_value(base, out)) return 1;
  if (is_lower_hex(base) && !ambiguous_symbol(base)) {
    copy_text(out, base, kAddressTextSize);
    pad_hex4(out);
    return 1;
  }
  not_in_table(base, error);
  return 0;
}

int resolve_with_offset(const char* base, const char* tail, char* out, char* error) {
  const char* p = skip_blanks(tail);
  if (*p != '+' && *p != '-') {
    format_error_text(error, kErrorTextSize, "Expected a + or - after (%s).", base);
    return 0;
  }
  const char sign = *p;
  char offset[kFieldSize];
  char ignored[kFieldSize];
  split_field(p + 1, offset, sizeof offset, ignored, sizeof ignored);
  if (offset[0] == '\0') {
    format_error_text(error, kErrorTextSize, "Expected an offset field after (%s) and (%s).", base,
                      tail);
    return 0;
  }
  // An empty base (the line began with the sign) names no symbol and counts as 0.
  char value[kAddressTextSize];
  if (base[0] != '\0' && lookup_symbol_value(base, value)) {
    if (apply_hex_offset(value, offset, sign, out)) return 1;
  } else if (!is_lower_hex(base) || ambiguous_symbol(base)) {
    not_in_table(base, error);
    return 0;
  } else if (apply_hex_offset(base, offset, sign, out)) {
    pad_hex4(out);
    return 1;
  }
  format_error_text(error, kErrorTextSize, "Offset field (%s) is not hex.", offset);
  return 0;
}

}  // namespace

int resolve_expression(char* text, char* out, char* error) {
  lower_case_text(text);
  char base[kFieldSize];
  char tail[kFieldSize];
  split_field(text, base, sizeof base, tail, sizeof tail);
  if (tail[0] == '\0') return resolve_bare(base, out, error);
  return resolve_with_offset(base, tail, out, error);
}

namespace {

int lookup_symbol_value(const char* name, char* out) {
  if (symbol_table == nullptr) {
    clear_screen();
    print_at(12, 4, "Symbol Tree has no members.");
    wait_any_key();
    return 0;
  }
  SymbolRecord key;
  // No stored name is longer than the record holds, so a longer one cannot be there.
  if (std::strlen(name) >= sizeof key.name) return 0;
  std::strcpy(key.name, name);
  void** slot = tree_find(symbol_table, &key);
  if (slot == nullptr) return 0;
  const SymbolRecord* record = static_cast<const SymbolRecord*>(*slot);
  copy_text(out, record->value, kAddressTextSize);
  pad_hex4(out);
  return 1;
}

}  // namespace

void pad_hex4(char* text) {
  size_t length = strnlen(text, kAddressTextSize - 1);
  // By length: 0 -> "???", 1 -> "000", 2 -> "00", 3 -> "0", 4 -> nothing, 5 and more -> "???".
  static const char* const kPrefixes[] = {"???", "000", "00", "0", ""};
  const char* prefix = length <= 4 ? kPrefixes[length] : "???";
  size_t prefix_length = std::strlen(prefix);
  // The buffer holds 23 characters: whatever does not fit after the prefix is cut.
  if (length + prefix_length > kAddressTextSize - 1) length = kAddressTextSize - 1 - prefix_length;
  std::memmove(text + prefix_length, text, length);
  std::memcpy(text, prefix, prefix_length);
  text[prefix_length + length] = '\0';
}

bool is_lower_hex(const char* text) {
  for (const char* p = text; *p; ++p) {
    bool digit = *p >= '0' && *p <= '9';
    bool letter = *p >= 'a' && *p <= 'f';
    if (!digit && !letter) return false;
  }
  return true;
}

int apply_hex_offset(const char* base, const char* offset, int sign, char* out) {
  out[0] = '\0';
  if (!is_lower_hex(base) || !is_lower_hex(offset)) return 0;
  uint16_t a = read_hex16(base);
  uint16_t b = read_hex16(offset);
  bool minus = sign == '-' || sign < 0;
  uint16_t result = static_cast<uint16_t>(minus ? a - b : a + b);
  std::snprintf(out, kAddressTextSize, "%04X", result);
  return 1;
}
