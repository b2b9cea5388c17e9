// The readers and the formatter of the floating-point commands: the decimal reader on any
// text, the hexadecimal word reader on any hexadecimal text, and the six-decimal formatter
// on any double and on the values of any IEEE or FUNCTION word. Each result is checked
// against what it must mean, not only for staying inside its buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "symbolic/decimal_format.h"
#include "symbolic/float_forms.h"

namespace {

std::unique_ptr<char[]> copy_of(const std::string& text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

void check_decimal_reader(const std::string& text) {
  auto copy = copy_of(text);
  bool negative = false;
  double magnitude = -1;
  if (read_decimal_argument(copy.get(), &negative, &magnitude) != DecimalRead::kNumber) return;
  fuzz_check(std::isfinite(magnitude) && magnitude >= 0,
             "a number read as " + std::to_string(magnitude));
  int exponent = 0;
  uint32_t mantissa = 0;
  if (!normalise_mantissa(magnitude, &exponent, &mantissa)) {
    fuzz_check(magnitude == 0, "a positive magnitude that does not normalise");
    return;
  }
  fuzz_check(mantissa >= kNormaliseBound && mantissa < 2 * kNormaliseBound,
             "mantissa out of range");
  // Scaled up to the mantissa's size, which is exact even from a subnormal; scaling the
  // mantissa down instead would round there.
  double scaled = std::ldexp(magnitude, kExponentBase - exponent);
  fuzz_check(mantissa <= scaled && scaled < static_cast<double>(mantissa) + 1,
             "mantissa and exponent miss the value");
}

void check_hex_reader(const std::string& raw) {
  std::string hex;
  for (char c : raw)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) hex.push_back(c);
  auto copy = copy_of(hex);
  uint32_t word = read_hex_word(copy.get());
  std::string last = hex.size() > 8 ? hex.substr(hex.size() - 8) : hex;
  uint32_t expected =
      last.empty() ? 0 : static_cast<uint32_t>(std::strtoul(last.c_str(), nullptr, 16));
  fuzz_check(word == expected, "hex " + hex + " read as " + std::to_string(word));
}

// The text must be digits, a point and six decimals, and mean the value: within half a
// millionth below 10^10, within the 17 digits kept above.
void check_formatted(double value, size_t size) {
  auto out = std::make_unique<char[]>(size);
  format_decimal(value, out.get(), size);
  fuzz_check(strnlen(out.get(), size) < size, "formatted text lost its terminator");
  if (size < kDecimalTextSize) return;
  std::string text = out.get();
  if (std::isnan(value)) return fuzz_check(text == "nan", "nan written as " + text);
  if (std::isinf(value)) return fuzz_check(text == "inf", "inf written as " + text);
  size_t point = text.find('.');
  fuzz_check(point != std::string::npos && point > 0 && text.size() == point + 7,
             "formatted text of the wrong shape: " + text);
  for (size_t i = 0; i < text.size(); ++i)
    fuzz_check(i == point || (text[i] >= '0' && text[i] <= '9'), "not a digit in " + text);
  double magnitude = std::fabs(value);
  double read_back = std::strtod(text.c_str(), nullptr);
  double allowed = magnitude < 1e10 ? 5.0000001e-7 + magnitude * 2.3e-16 : magnitude * 1e-15;
  fuzz_check(std::fabs(read_back - magnitude) <= allowed,
             "formatted " + text + " is too far from the value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  double value = std::bit_cast<double>(provider.ConsumeIntegral<uint64_t>());
  uint32_t word = provider.ConsumeIntegral<uint32_t>();
  size_t small_size = provider.ConsumeIntegralInRange<size_t>(1, kDecimalTextSize);
  std::string text = provider.ConsumeRemainingBytesAsString();
  text = text.substr(0, std::strlen(text.c_str()));

  check_decimal_reader(text);
  check_hex_reader(text);
  check_formatted(value, kDecimalTextSize);
  check_formatted(value, small_size);
  check_formatted(ieee_magnitude(word), kDecimalTextSize);
  check_formatted(function_magnitude(word), kDecimalTextSize);
  return 0;
}
