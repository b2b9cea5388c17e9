#include "symbolic/decimal_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "symbolic/decimal_reference.h"

namespace {

std::string formatted(double value) {
  char text[kDecimalTextSize];
  format_decimal(value, text, sizeof text);
  return text;
}

struct FormatCase {
  double value;
  const char* expected;
  const char* why;
};

TEST(DecimalFormatTest, PrintsByTheRule) {
  const FormatCase cases[] = {
      {0.0, "0.000000", "zero"},
      {-0.0, "0.000000", "the magnitude only: no sign"},
      {1.5, "1.500000", ""},
      {-2.5, "2.500000", "the magnitude of a negative value"},
      {0.0078125, "0.007813", "a tie at the seventh decimal rounds away from zero"},
      {1.0078125, "1.007813", "the same with an integer part"},
      {0.0234375, "0.023438", "3/128: the tie goes up, not to even"},
      {0.0000005, "0.000000", "the double of 5e-7 is just below the half"},
      {std::ldexp(1, -127), "0.000000", "the value of the IEEE word 0"},
      {0.9999995, "1.000000", "the double of it is just above the half"},
      {0.99999951, "1.000000", "rounding carries into the integer part"},
      {9999999999.9999995, "10000000000.000000", "carry at the top of the rounded range"},
      {3.14159, "3.141590", ""},
      {0.1, "0.100000", ""},
      {123456.7890625, "123456.789063", "an exact tie with six integer digits"},
      {9999999999.0078125, "9999999999.007813", "just below 10^10 still rounds"},
      {1e10, "10000000000.000000", "from 10^10 on: 17 digits"},
      {10000000000.0078125, "10000000000.007812", "17 digits cut off, not rounded"},
      {12345678901.2345678, "12345678901.234567", "cut at the 17th digit"},
      {123456789012345678.0, "123456789012345680.000000", "the 18th digit prints as 0"},
      {1e24, "999999999999999980000000.000000", "the double just below 10^24"},
      {std::ldexp(1, 128), "340282366920938460000000000000000000000.000000", "2^128"},
      {std::ldexp(16777215, 105), "680564693277057710000000000000000000000.000000",
       "the largest FUNCTION value"},
      {std::ldexp(1, -150), "0.000000", "the smallest FUNCTION value above zero"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(formatted(c.value), c.expected) << c.why;
}

TEST(DecimalFormatTest, EveryDoubleFitsItsText) {
  EXPECT_EQ(formatted(std::ldexp(1, -1074)), "0.000000");
  std::string largest = formatted(1.7976931348623157e308);
  EXPECT_EQ(largest.size(), 309u + 7u);
  EXPECT_EQ(largest.substr(0, 18), "179769313486231570");
  EXPECT_EQ(largest.substr(17, 292), std::string(292, '0')) << "zeros after 17 digits";
  EXPECT_EQ(largest.substr(309), ".000000");
  EXPECT_EQ(formatted(INFINITY), "inf");
  EXPECT_EQ(formatted(NAN), "nan");
}

TEST(DecimalFormatTest, CutsToTheBufferGiven) {
  char text[6];
  std::memset(text, '#', sizeof text);
  format_decimal(123456.5, text, sizeof text);
  EXPECT_STREQ(text, "12345");
}

// The reference itself agrees with the C library (exact digits) wherever the rule does
// not differ from it: away from exact ties below 10^10.
bool is_tie(double value) {
  std::string exact = exact_decimal_expansion(value);
  std::string tail = exact.substr(exact.find('.') + 1) + std::string(7, '0');
  return tail[6] == '5' && tail.find_first_not_of('0', 7) == std::string::npos;
}

std::string library_decimal(double value) {
  char text[800];
  if (std::fabs(value) < 1e10) {
    std::snprintf(text, sizeof text, "%.6f", std::fabs(value));
    return text;
  }
  // Every decimal of the exact value, then cut: 17 digits, zeros, six decimals.
  std::snprintf(text, sizeof text, "%.400f", std::fabs(value));
  std::string s = text;
  s.resize(s.find('.') + 7);
  int digits = 0;
  for (char& c : s) {
    if (c != '.' && ++digits > 17) c = '0';
  }
  return s;
}

TEST(DecimalFormatTest, MatchesAnIndependentExactMethodOverRandomDoubles) {
  std::mt19937_64 random(12345);
  std::uniform_int_distribution<int> exponents(-160, 140);
  std::uniform_int_distribution<uint64_t> mantissas(0, (uint64_t{1} << 53) - 1);
  for (int i = 0; i < 20000; ++i) {
    double value = std::ldexp(static_cast<double>(mantissas(random)), exponents(random) - 53);
    std::string expected = reference_decimal(value);
    ASSERT_EQ(formatted(value), expected) << std::hexfloat << value;
    if (!is_tie(value)) {
      ASSERT_EQ(library_decimal(value), expected) << std::hexfloat << value;
    }
  }
}

}  // namespace
