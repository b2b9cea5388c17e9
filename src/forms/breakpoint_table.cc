#include "forms/breakpoint_table.h"

#include <cstring>

#include "console/screen.h"
#include "console/text_helpers.h"
#include "symbolic/parsing/expression.h"

namespace {

struct RowTexts {
  char expression[kExpressionSize];
  char address_text[kAddressSize];
  char on_off[kOnOffSize];
};

constexpr RowTexts kInitialRow = {"", "XXXX", "0"};

RowTexts row_texts[kBreakpointRows] = {
    kInitialRow, kInitialRow, kInitialRow, kInitialRow, kInitialRow,
    kInitialRow, kInitialRow, kInitialRow, kInitialRow, kInitialRow,
    kInitialRow, kInitialRow, kInitialRow, kInitialRow, kInitialRow,
};

constexpr BreakpointEntry row_entry(int index) {
  RowTexts& texts = row_texts[index];
  return {static_cast<int16_t>(6 + index),
          texts.expression,
          texts.address_text,
          texts.on_off,
          is_expression_char,
          resolve_breakpoint,
          nullptr,
          nullptr,
          nullptr};
}

}  // namespace

// clang-format off
BreakpointEntry breakpoint_table[kBreakpointRows + 1] = {
    row_entry(0),  row_entry(1),  row_entry(2),  row_entry(3),  row_entry(4),
    row_entry(5),  row_entry(6),  row_entry(7),  row_entry(8),  row_entry(9),
    row_entry(10), row_entry(11), row_entry(12), row_entry(13), row_entry(14),
    {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// clang-format on

void reset_breakpoint_table() {
  for (RowTexts& texts : row_texts) texts = kInitialRow;
}

bool is_filled(const char* expression) { return expression[0] != '\0'; }

bool is_active(const char* expression, const char* on_off) {
  return is_filled(expression) && on_off[0] == '1';
}

int is_expression_char(int key) {
  if (key >= 'a' && key <= 'z') return 1;
  if (key >= 'A' && key <= 'Z') return 1;
  if (key >= '0' && key <= '9') return 1;
  return key == '+' || key == '-' || key == '_';
}

int resolve_breakpoint(char* expression, char* result) {
  result[0] = '\0';
  if (!is_filled(expression)) return 1;
  char error[kErrorTextSize];
  if (!resolve_expression(expression, result, error)) {
    result[0] = '\0';
    message_box(1, "%s", error);
    return 0;
  }
  // A symbol with a long value resolves to more than a row holds; cutting it would make
  // a different address, so the row is refused and the user sees why.
  if (std::strlen(result) >= kAddressSize) {
    message_box(1, "Address (%s) is too long for a breakpoint.", result);
    result[0] = '\0';
    return 0;
  }
  return 1;
}
