#include "symbolic/decimal_reference.h"

#include <cmath>
#include <cstdint>

namespace {

// digits (most significant first) times factor, by schoolbook multiplication.
void multiply(std::string& digits, uint64_t factor) {
  uint64_t carry = 0;
  for (size_t i = digits.size(); i-- > 0;) {
    uint64_t d = static_cast<uint64_t>(digits[i] - '0') * factor + carry;
    digits[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  for (; carry; carry /= 10) digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
}

// digits times base^count, in steps that keep the products in 64 bits.
void multiply_power(std::string& digits, uint64_t base, int count, int per_step) {
  for (; count > 0; count -= per_step) {
    uint64_t factor = 1;
    for (int i = 0; i < per_step && i < count; ++i) factor *= base;
    multiply(digits, factor);
  }
}

}  // namespace

// mantissa * 2^e is mantissa * 2^e for e >= 0, and mantissa * 5^-e / 10^-e below.
std::string exact_decimal_expansion(double value) {
  int exponent = 0;
  double fraction = std::frexp(std::fabs(value), &exponent);
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  std::string digits = std::to_string(mantissa);
  size_t decimal_count = 0;
  if (exponent > 0) multiply_power(digits, 2, exponent, 30);
  if (exponent < 0) {
    decimal_count = static_cast<size_t>(-exponent);
    multiply_power(digits, 5, -exponent, 13);
  }
  if (digits.size() <= decimal_count) digits.insert(0, decimal_count + 1 - digits.size(), '0');
  std::string integer = digits.substr(0, digits.size() - decimal_count);
  std::string decimals = digits.substr(digits.size() - decimal_count);
  size_t first = integer.find_first_not_of('0');
  integer = first == std::string::npos ? "0" : integer.substr(first);
  if (decimals.empty()) decimals = "0";
  return integer + "." + decimals;
}

std::string reference_decimal(double value) {
  std::string exact = exact_decimal_expansion(value);
  size_t point = exact.find('.');
  std::string integer = exact.substr(0, point);
  std::string decimals = exact.substr(point + 1) + std::string(7, '0');
  std::string digits = integer + decimals.substr(0, 6);  // the value in millionths
  if (std::fabs(value) < 1e10) {
    if (decimals[6] >= '5') {
      size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
      } else {
        ++digits[i - 1];
      }
    }
  } else {
    for (size_t i = 17; i < digits.size(); ++i) digits[i] = '0';
  }
  return digits.substr(0, digits.size() - 6) + "." + digits.substr(digits.size() - 6);
}
