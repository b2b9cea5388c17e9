#include "symbolic/float_commands.h"

#include <cstring>

#include "console/console_output.h"
#include "console/fault_messages.h"
#include "console/text_helpers.h"
#include "symbolic/command_handler.h"
#include "symbolic/decimal_format.h"
#include "symbolic/float_forms.h"
#include "symbolic/parsing/expression.h"

namespace {

constexpr size_t kWordDigits = 8;
constexpr size_t kShortestFunctionText = 10;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool exponent_fits(FloatForm form, int exponent) {
  return form == FloatForm::kIeee ? ieee_exponent_fits(exponent) : function_exponent_fits(exponent);
}

void print_decimal_value(const char* form_name, const char* text, bool negative, double magnitude) {
  char digits[kDecimalTextSize];
  format_decimal(magnitude, digits, sizeof digits);
  console_printf("\nDecimal value of %s hex (%s) = %s%s.", form_name, text, negative ? "-" : "",
                 digits);
}

// df and dff: the whole rest is read as the number; messages name its first word.
int convert_decimal(char* rest, FloatForm form) {
  if (rest[0] == '\0') return 0;
  char shown[kWordSize];
  copy_value_word(rest, shown, sizeof shown);
  EncodedValue value;
  if (!encode_decimal_text(rest, shown, form, &value)) return 0;
  print_encoded_value(form, value);
  return 1;
}

}  // namespace

size_t copy_value_word(const char* text, char* out, size_t size) {
  size_t length = std::strcspn(text, " ");
  if (size == 0) return length;
  size_t kept = length < size - 1 ? length : size - 1;
  std::memcpy(out, text, kept);
  out[kept] = '\0';
  return length;
}

bool encode_decimal_text(const char* text, const char* shown, FloatForm form, EncodedValue* out) {
  bool negative = false;
  double magnitude = 0;
  DecimalRead read = read_decimal_argument(text, &negative, &magnitude);
  if (read == DecimalRead::kNotANumber) {
    show_fault("Value (%s) is not a number.", shown);
    return false;
  }
  if (read == DecimalRead::kNumber && magnitude == 0) {
    *out = {0, 0};
    return true;
  }
  int exponent = 0;
  uint32_t mantissa = 0;
  if (read == DecimalRead::kOutOfRange || !normalise_mantissa(magnitude, &exponent, &mantissa) ||
      !exponent_fits(form, exponent)) {
    show_fault("Value (%s) is out of range.", shown);
    return false;
  }
  if (form == FloatForm::kIeee) {
    *out = {ieee_word(exponent, mantissa, negative), 0};
  } else {
    *out = {function_word(exponent, mantissa), negative ? kNegativeSignByte : uint8_t{0}};
  }
  return true;
}

void print_encoded_value(FloatForm form, const EncodedValue& value) {
  // No encoded non-zero number has the word 0: its mantissa keeps the leading one
  // (FUNCTION) or its exponent field is at least 1 (IEEE).
  if (form == FloatForm::kIeee) {
    if (value.word == 0) {
      console_write("\nIEEE Hex value = 00000000.");
    } else {
      console_printf("\nIEEE Hex value = %lx.", static_cast<unsigned long>(value.word));
    }
  } else if (value.word == 0) {
    console_write("\nFunction Hex value = 00000000 00.");
  } else {
    console_printf("\nFunction Hex value = %lx %.2x.", static_cast<unsigned long>(value.word),
                   static_cast<unsigned>(value.sign_byte));
  }
}

int show_ieee_hex(char* text) {
  lower_case_text(text);
  if (text[0] == '\0' || !is_lower_hex(text)) return 0;
  uint32_t word = read_hex_word(text);
  print_decimal_value(" IEEE", text, (word & 0x80000000u) != 0, ieee_magnitude(word));
  return 1;
}

int show_function_hex(char* text) {
  lower_case_text(text);
  if (text[0] == '\0') return 0;
  if (std::strlen(text) < kShortestFunctionText) {
    console_write("\nNot enough input characters.");
    return 0;
  }
  char word_text[kWordDigits + 1];
  std::memcpy(word_text, text, kWordDigits);
  word_text[kWordDigits] = '\0';
  const char* p = text + kWordDigits;
  while (is_blank(*p)) ++p;
  char sign_text[3] = {0, 0, 0};
  for (int i = 0; i < 2 && p[i] != '\0'; ++i) sign_text[i] = p[i];
  if (!is_lower_hex(word_text) || !is_lower_hex(sign_text)) return 0;
  bool negative = std::strcmp(sign_text, "ff") == 0;
  print_decimal_value("FUNCTION", text, negative, function_magnitude(read_hex_word(word_text)));
  return 1;
}

int command_df(char*, char* rest) { return convert_decimal(rest, FloatForm::kIeee); }

int command_dff(char*, char* rest) { return convert_decimal(rest, FloatForm::kFunction); }

int command_fd(char*, char* rest) { return show_ieee_hex(rest); }

int command_ffd(char*, char* rest) { return show_function_hex(rest); }
