#include "symbolic/number_commands.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "console/console_output.h"
#include "console/fault_messages.h"
#include "console/screen.h"
#include "console/text_helpers.h"
#include "console/visible_text.h"
#include "symbolic/board_output.h"
#include "symbolic/float_forms.h"
#include "symbolic/nearest_symbol.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/source_beside_answers.h"

namespace {

bool all_decimal_digits(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

}  // namespace

int command_adr(char*, char* rest) {
  if (rest[0] == '\0') return 0;
  char address[kAddressTextSize];
  char error[kErrorTextSize];
  if (!resolve_expression(rest, address, error)) {
    message_box(0, "%s", error);
    return 0;
  }
  console_printf(" = %s", visible_text(address).c_str());  // a symbol's value, as the file had it
  return 1;
}

int command_whr(char*, char* rest) {
  if (rest[0] == '\0') return 0;
  if (!is_lower_hex(rest)) {
    show_fault("Argument (%s) must be hex", rest);
    return 0;
  }
  NearestSymbol found;
  auto address = static_cast<uint16_t>(read_hex_word(rest));
  if (find_nearest_symbol(address, &found))
    console_printf(" = %s + %04X", visible_text(found.name).c_str(),
                   static_cast<unsigned>(found.distance));
  // The source line is one of the marks that sym on adds; sym off shows none.
  if (!symbols_in_answers()) return 1;
  std::string below = source_line_below(address);
  if (!below.empty()) console_printf("\n%s", below.c_str());
  return 1;
}

int command_toh(char*, char* rest) {
  if (rest[0] == '\0' || !all_decimal_digits(rest)) return 0;
  uint32_t number = 0;
  for (const char* p = rest; *p; ++p) number = number * 10 + static_cast<uint32_t>(*p - '0');
  console_printf(" = %04X:%04X", static_cast<unsigned>(number >> 16),
                 static_cast<unsigned>(number & 0xFFFF));
  return 1;
}

int command_tod(char*, char* rest) {
  lower_case_text(rest);
  if (rest[0] == '\0' || !is_lower_hex(rest)) return 0;
  auto number = static_cast<int32_t>(read_hex_word(rest));
  console_printf(" = %ld", static_cast<long>(number));
  return 1;
}
