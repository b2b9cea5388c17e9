#include "symbolic/float_forms.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

constexpr uint32_t kMantissaLimit = 16777216;  // 2^24
constexpr uint32_t kSignBit = 0x80000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// 2^n as a double built from its bits; exact for -1022 <= n <= 1023, which covers
// every exponent field of both forms (n from -150 to 105).
double power_of_two(int n) { return std::bit_cast<double>(static_cast<uint64_t>(1023 + n) << 52); }

double scaled(uint32_t mantissa, int exponent_field) {
  return static_cast<double>(mantissa) * power_of_two(exponent_field - kExponentBase);
}

}  // namespace

DecimalRead read_decimal_argument(const char* text, bool* negative, double* magnitude) {
  const char* p = text;
  bool minus = *p == '-';
  if (minus) ++p;
  while (is_blank(*p)) ++p;
  if (*p == '+') ++p;
  // Only a digit, or a point and a digit, start a number here: this keeps out a
  // second sign, and the words inf and nan that the library reader would take.
  if (!is_digit(*p) && !(*p == '.' && is_digit(p[1]))) return DecimalRead::kNotANumber;
  double value = 0;
  auto [end, error] = std::from_chars(p, p + std::strlen(p), value);
  (void)end;
  if (error == std::errc::result_out_of_range) return DecimalRead::kOutOfRange;
  if (error != std::errc()) return DecimalRead::kNotANumber;
  *negative = minus;
  *magnitude = value;
  return DecimalRead::kNumber;
}

bool normalise_mantissa(double magnitude, int* exponent, uint32_t* mantissa) {
  if (!(magnitude > 0) || !std::isfinite(magnitude)) return false;
  // Doubling and halving are exact, so the integer part is the first 24 bits.
  double y = magnitude;
  int n = 0;
  while (y < kNormaliseBound) {
    y *= 2;
    ++n;
  }
  while (y >= kMantissaLimit) {
    y /= 2;
    --n;
  }
  *mantissa = static_cast<uint32_t>(y);
  *exponent = kExponentBase - n;
  return true;
}

uint32_t ieee_word(int exponent, uint32_t mantissa, bool negative) {
  uint32_t word = (static_cast<uint32_t>(exponent) << 23) + (mantissa & kFractionMask);
  return negative ? word + kSignBit : word;
}

uint32_t function_word(int exponent, uint32_t mantissa) {
  return (static_cast<uint32_t>(exponent) << 24) + (mantissa & kMantissaMask);
}

bool ieee_exponent_fits(int exponent) { return exponent >= 1 && exponent <= 254; }

bool function_exponent_fits(int exponent) { return exponent >= 0 && exponent <= 255; }

double ieee_magnitude(uint32_t word) {
  uint32_t mantissa = (word & kFractionMask) + kNormaliseBound;
  return scaled(mantissa, static_cast<int>((word >> 23) & 0xFF));
}

double function_magnitude(uint32_t word) {
  return scaled(word & kMantissaMask, static_cast<int>(word >> 24));
}

uint32_t read_hex_word(const char* text) {
  uint32_t word = 0;
  for (const char* p = text; *p; ++p) {
    uint32_t digit =
        is_digit(*p) ? static_cast<uint32_t>(*p - '0') : static_cast<uint32_t>(*p - 'a' + 10);
    word = (word << 4) | digit;  // the oldest digits fall off the top
  }
  return word;
}
