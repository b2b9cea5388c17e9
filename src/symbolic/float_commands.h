// The decimal <-> floating-point conversions of the df, dff, fd and ffd commands, shared
// with the memory commands that read and write such values on the EVM.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FloatForm { kIeee, kFunction };

// A value in one of the two forms: the 32-bit word, and the FUNCTION sign byte (00 for
// the IEEE form).
struct EncodedValue {
  uint32_t word;
  uint8_t sign_byte;
};

// A value word (the number of df, dff, dfto, dffto) holds at most 127 characters.
constexpr size_t kValueWordSize = 128;

// Copies text up to its first blank into out (size bytes, cut to fit) and returns how
// many characters of text that word took.
size_t copy_value_word(const char* text, char* out, size_t size);

// Reads the decimal number at the start of text and encodes it in form; zero, of
// either sign, is the word 0 with sign byte 00. When it cannot, prints
// "\nValue (%s) is not a number." or "\nValue (%s) is out of range." with shown and
// returns false.
bool encode_decimal_text(const char* text, const char* shown, FloatForm form, EncodedValue* out);
// Prints "\nIEEE Hex value = %lx." or "\nFunction Hex value = %lx %.2x." for value
// (the zero word as 00000000).
void print_encoded_value(FloatForm form, const EncodedValue& value);

// The fd conversion: lower-cases text and, when it is hexadecimal and not empty,
// prints its value as an IEEE word and returns 1; else prints nothing and returns 0.
int show_ieee_hex(char* text);
// The ffd conversion: lower-cases text (eight word digits, blanks, two sign digits)
// and prints its value as a FUNCTION form and returns 1; "\nNot enough input
// characters." below ten characters, nothing for an empty or non-hex text; 0 then.
int show_function_hex(char* text);

// df and dff VALUE: the decimal value shown in the IEEE or FUNCTION form; fd and ffd
// HEX: the form's hexadecimal text shown as a decimal value. 0 when the text is empty or
// refused, else 1.
int command_df(char* word, char* rest);
int command_dff(char* word, char* rest);
int command_fd(char* word, char* rest);
int command_ffd(char* word, char* rest);
