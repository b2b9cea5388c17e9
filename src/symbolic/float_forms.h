// The two floating-point forms that programs on the EVM use, and the conversions
// between them and decimal numbers.
//
// IEEE single word: sign bit 31, exponent field E in bits 30-23, fraction in bits
// 22-0; the value (2^23 + fraction) * 2^(E - 150) for every E, E = 0 included.
// FUNCTION form: the word E * 2^24 + M (M the 24-bit mantissa with its leading one),
// then a sign byte FF (negative) or 00; the value M * 2^(E - 150).
#pragma once

#include <cstdint>

constexpr uint32_t kNormaliseBound = 8388608;  // 2^23
constexpr int kExponentBase = 150;             // the bias 127 plus 23 fraction bits
constexpr uint32_t kFractionMask = 0x7FFFFF;
constexpr uint32_t kMantissaMask = 0xFFFFFF;
constexpr uint8_t kNegativeSignByte = 0xFF;

enum class DecimalRead {
  kNumber,      // a finite magnitude, zero included
  kNotANumber,  // no number at the start, a second sign, or inf / nan
  kOutOfRange,  // digits whose value a double cannot hold (overflow or underflow)
};

// Reads an optional leading "-" and then a decimal number (blanks, an optional "+",
// digits with an optional point, an optional exponent); what follows the number is
// ignored. On kNumber *negative and *magnitude hold the number.
DecimalRead read_decimal_argument(const char* text, bool* negative, double* magnitude);

// Splits a finite magnitude greater than zero into the exponent field and the first 24
// significant bits (truncated, not rounded): magnitude = (M + f) * 2^(E - 150) with
// 2^23 <= M < 2^24 and 0 <= f < 1. Returns false, leaving both alone, for any other
// magnitude. E may fall outside what a form can hold; the caller checks.
bool normalise_mantissa(double magnitude, int* exponent, uint32_t* mantissa);

// E * 2^23 + (M AND 7FFFFF), plus 2^31 when negative. E must lie in 0..255.
uint32_t ieee_word(int exponent, uint32_t mantissa, bool negative);
// E * 2^24 + M. E must lie in 0..255.
uint32_t function_word(int exponent, uint32_t mantissa);

// The exponent fields each form encodes: 1..254 for IEEE, 0..255 for FUNCTION.
bool ieee_exponent_fits(int exponent);
bool function_exponent_fits(int exponent);

// The magnitude of an IEEE word (the sign bit is not applied).
double ieee_magnitude(uint32_t word);
// The magnitude of a FUNCTION word (its exponent byte and its mantissa as they are).
double function_magnitude(uint32_t word);

// Reads a lower-case hexadecimal text (checked by the caller); only the last eight
// digits count.
uint32_t read_hex_word(const char* text);
