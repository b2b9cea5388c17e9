#include "symbolic/decimal_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "console/text_helpers.h"

namespace {

constexpr int kDecimals = 6;
constexpr uint32_t kDecimalScale = 1000000;  // 10^kDecimals
constexpr double kRoundedBelow = 1e10;
constexpr size_t kSignificantDigits = 17;

// An unsigned integer of fixed width, wide enough for any finite double times 10^6
// (below 2^1044), least significant 32-bit limb first.
class WideUnsigned {
 public:
  static constexpr int kLimbs = 36;

  explicit WideUnsigned(uint64_t value) {
    limbs_[0] = static_cast<uint32_t>(value);
    limbs_[1] = static_cast<uint32_t>(value >> 32);
    used_ = 2;
    trim();
  }

  void multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < used_; ++i) {
      uint64_t product = static_cast<uint64_t>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0 && used_ < kLimbs) limbs_[used_++] = static_cast<uint32_t>(carry);
  }

  void add_one() {
    for (int i = 0; i < kLimbs; ++i) {
      if (++limbs_[i] != 0) break;
    }
    used_ = kLimbs;
    trim();
  }

  // Bit n counted from the least significant bit.
  bool bit(int n) const {
    int limb = n / 32;
    return limb < used_ && ((limbs_[limb] >> (n % 32)) & 1) != 0;
  }

  void shift_left(int bits) {
    int limb_shift = bits / 32, bit_shift = bits % 32;
    for (int i = kLimbs - 1; i >= 0; --i) {
      uint64_t high = source_limb(i - limb_shift);
      uint64_t low = source_limb(i - limb_shift - 1);
      uint64_t joined = (high << 32) | low;
      limbs_[i] = static_cast<uint32_t>(joined >> (32 - bit_shift));
    }
    used_ = kLimbs;
    trim();
  }

  void shift_right(int bits) {
    int limb_shift = bits / 32, bit_shift = bits % 32;
    for (int i = 0; i < kLimbs; ++i) {
      uint64_t low = source_limb(i + limb_shift);
      uint64_t high = source_limb(i + limb_shift + 1);
      uint64_t joined = (high << 32) | low;
      limbs_[i] = static_cast<uint32_t>(joined >> bit_shift);
    }
    used_ = kLimbs;
    trim();
  }

  // Divides by divisor and returns the remainder.
  uint32_t divide(uint32_t divisor) {
    uint64_t remainder = 0;
    for (int i = used_ - 1; i >= 0; --i) {
      uint64_t part = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    trim();
    return static_cast<uint32_t>(remainder);
  }

  bool is_zero() const { return used_ == 0; }

 private:
  uint64_t source_limb(int i) const { return (i >= 0 && i < used_) ? limbs_[i] : 0; }
  void trim() {
    while (used_ > 0 && limbs_[used_ - 1] == 0) --used_;
  }

  uint32_t limbs_[kLimbs] = {};
  int used_ = 0;
};

// The decimal digits of number, most significant first, at least min_digits of them
// (leading zeros added); returns the count. digits has room for kDecimalTextSize.
size_t write_digits(WideUnsigned number, size_t min_digits, char* digits) {
  char reversed[kDecimalTextSize];
  size_t count = 0;
  while (!number.is_zero() && count < sizeof reversed) {
    uint32_t chunk = number.divide(1000000000);
    for (int i = 0; i < 9 && count < sizeof reversed; ++i) {
      reversed[count++] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  while (count > 0 && reversed[count - 1] == '0') --count;  // zeros of the last chunk
  while (count < min_digits) reversed[count++] = '0';
  for (size_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace

void format_decimal(double value, char* out, size_t size) {
  if (std::isnan(value)) return copy_text(out, "nan", size);
  if (std::isinf(value)) return copy_text(out, "inf", size);
  double magnitude = std::fabs(value);

  // magnitude = mantissa * 2^exponent exactly, the mantissa a 53-bit integer.
  int exponent = 0;
  double fraction = std::frexp(magnitude, &exponent);
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;

  // The value in millionths, and whether the part dropped is at least a half.
  WideUnsigned millionths(mantissa);
  millionths.multiply(kDecimalScale);
  bool half_or_more = false;
  if (exponent >= 0) {
    millionths.shift_left(exponent);
  } else {
    int drop = -exponent;
    half_or_more = millionths.bit(drop - 1);
    millionths.shift_right(drop);
  }
  bool rounded = magnitude < kRoundedBelow;
  if (rounded && half_or_more) millionths.add_one();

  char digits[kDecimalTextSize];
  size_t count = write_digits(millionths, kDecimals + 1, digits);
  if (!rounded) {
    for (size_t i = kSignificantDigits; i < count; ++i) digits[i] = '0';
  }

  char text[kDecimalTextSize + 1];
  size_t integer_digits = count - kDecimals;
  std::memcpy(text, digits, integer_digits);
  text[integer_digits] = '.';
  std::memcpy(text + integer_digits + 1, digits + integer_digits, kDecimals);
  text[count + 1] = '\0';
  copy_text(out, text, size);
}
