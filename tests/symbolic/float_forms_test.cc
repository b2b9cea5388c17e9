#include "symbolic/float_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

struct ReadCase {
  const char* text;
  DecimalRead expected;
  bool negative;
  double magnitude;
  const char* why;
};

TEST(FloatFormsTest, ReadsTheDecimalArgument) {
  const ReadCase cases[] = {
      {"1.5", DecimalRead::kNumber, false, 1.5, ""},
      {"-2.5", DecimalRead::kNumber, true, 2.5, "the leading minus is the sign"},
      {"-0", DecimalRead::kNumber, true, 0, "a negative zero is still zero"},
      {"+7", DecimalRead::kNumber, false, 7, "an optional plus"},
      {"-+7", DecimalRead::kNumber, true, 7, "a plus after the minus"},
      {"- 5", DecimalRead::kNumber, true, 5, "blanks after the minus"},
      {".5", DecimalRead::kNumber, false, 0.5, "no integer digits"},
      {"5.", DecimalRead::kNumber, false, 5, "no decimals"},
      {"1e3", DecimalRead::kNumber, false, 1000, "an exponent"},
      {"1E-3", DecimalRead::kNumber, false, 0.001, "an upper-case exponent"},
      {"1e", DecimalRead::kNumber, false, 1, "an exponent without digits is not part of it"},
      {"12abc", DecimalRead::kNumber, false, 12, "what follows the number is ignored"},
      {"1.5 x", DecimalRead::kNumber, false, 1.5, "a blank ends the number"},
      {"abc", DecimalRead::kNotANumber, false, 0, "no digits"},
      {"-", DecimalRead::kNotANumber, false, 0, "a lone minus"},
      {"", DecimalRead::kNotANumber, false, 0, "nothing at all"},
      {"--1", DecimalRead::kNotANumber, false, 0, "a second sign after the minus"},
      {"-+-1", DecimalRead::kNotANumber, false, 0, ""},
      {"+-1", DecimalRead::kNotANumber, false, 0, ""},
      {".", DecimalRead::kNotANumber, false, 0, "a point without digits"},
      {"inf", DecimalRead::kNotANumber, false, 0, "the library would read infinity"},
      {"-infinity", DecimalRead::kNotANumber, false, 0, ""},
      {"nan", DecimalRead::kNotANumber, false, 0, "the library would read a NaN"},
      {"0x10", DecimalRead::kNumber, false, 0, "hexadecimal is not read: the 0 is the number"},
      {"1e999", DecimalRead::kOutOfRange, false, 0, "too big for a double"},
      {"1e-999", DecimalRead::kOutOfRange, false, 0, "too small for a double"},
      {"0e-999", DecimalRead::kNumber, false, 0, "zero stays zero"},
  };
  for (const ReadCase& c : cases) {
    bool negative = !c.negative;
    double magnitude = -1;
    DecimalRead read = read_decimal_argument(c.text, &negative, &magnitude);
    ASSERT_EQ(read, c.expected) << c.text << ": " << c.why;
    if (read != DecimalRead::kNumber) continue;
    EXPECT_EQ(negative, c.negative) << c.text;
    EXPECT_EQ(magnitude, c.magnitude) << c.text;
  }
}

TEST(FloatFormsTest, NormaliseRefusesWhatItCannotEnd) {
  const double refused[] = {0.0, -1.0, INFINITY, NAN};
  for (double magnitude : refused) {
    int exponent = 7;
    uint32_t mantissa = 7;
    EXPECT_FALSE(normalise_mantissa(magnitude, &exponent, &mantissa)) << magnitude;
    EXPECT_EQ(exponent, 7);
    EXPECT_EQ(mantissa, 7u);
  }
}

struct NormaliseCase {
  double magnitude;
  int exponent;
  uint32_t mantissa;
  const char* why;
};

TEST(FloatFormsTest, NormalisesByTruncation) {
  const NormaliseCase cases[] = {
      {1.5, 127, 0xC00000, ""},
      {1.0, 127, 0x800000, ""},
      {0.1, 123, 0xCCCCCC, "truncated: rounding would give ...CD"},
      {3.14159, 128, 0xC90FCF, "truncated: rounding would give ...D0"},
      {20000000, 151, 0x989680, "2^24 and more are halved down"},
      {16777215, 150, 0xFFFFFF, "the largest mantissa"},
      {8388608, 150, 0x800000, "the normalisation bound itself"},
      {std::ldexp(1, -127), 0, 0x800000, "the FUNCTION form's smallest field"},
      {std::ldexp(1, -150), -23, 0x800000, "below every form"},
      {std::ldexp(1, 129), 256, 0x800000, "above every form"},
      {std::ldexp(1, -1074), -947, 0x800000, "the smallest double ends as well"},
  };
  for (const NormaliseCase& c : cases) {
    int exponent = 0;
    uint32_t mantissa = 0;
    ASSERT_TRUE(normalise_mantissa(c.magnitude, &exponent, &mantissa)) << c.magnitude;
    EXPECT_EQ(exponent, c.exponent) << c.magnitude << " " << c.why;
    EXPECT_EQ(mantissa, c.mantissa) << c.magnitude << " " << c.why;
  }
}

// For any double, M is its first 24 significant bits: M * 2^(E-150) <= x and the next
// mantissa step lies above x.
TEST(FloatFormsTest, NormaliseKeepsExactlyTheFirst24BitsOfRandomDoubles) {
  std::mt19937_64 random(2024);
  std::uniform_int_distribution<uint64_t> bits(0, UINT64_MAX);
  for (int i = 0; i < 200000; ++i) {
    double x = std::fabs(std::bit_cast<double>(bits(random)));
    if (!std::isfinite(x) || x == 0) continue;
    int exponent = 0;
    uint32_t mantissa = 0;
    ASSERT_TRUE(normalise_mantissa(x, &exponent, &mantissa));
    int power = 0;
    double fraction = std::frexp(x, &power);  // x = fraction * 2^power, 0.5 <= fraction < 1
    auto first_bits = static_cast<uint32_t>(std::ldexp(fraction, 24));
    ASSERT_EQ(mantissa, first_bits) << std::hexfloat << x;
    ASSERT_EQ(exponent, power + 126) << std::hexfloat << x;
  }
}

TEST(FloatFormsTest, ComposesTheWords) {
  EXPECT_EQ(ieee_word(127, 0xC00000, false), 0x3FC00000u);
  EXPECT_EQ(ieee_word(128, 0xA00000, true), 0xC0200000u);
  EXPECT_EQ(function_word(127, 0xC00000), 0x7FC00000u);
  EXPECT_EQ(function_word(128, 0xA00000), 0x80A00000u);
  EXPECT_EQ(function_word(255, 0xFFFFFF), 0xFFFFFFFFu);
}

TEST(FloatFormsTest, ExponentRangesOfTheForms) {
  EXPECT_FALSE(ieee_exponent_fits(0));
  EXPECT_TRUE(ieee_exponent_fits(1));
  EXPECT_TRUE(ieee_exponent_fits(254));
  EXPECT_FALSE(ieee_exponent_fits(255));
  EXPECT_FALSE(function_exponent_fits(-1));
  EXPECT_TRUE(function_exponent_fits(0));
  EXPECT_TRUE(function_exponent_fits(255));
  EXPECT_FALSE(function_exponent_fits(256));
}

TEST(FloatFormsTest, ReadsHexWordsByTheirLastEightDigits) {
  EXPECT_EQ(read_hex_word(""), 0u);
  EXPECT_EQ(read_hex_word("ff"), 0xFFu);
  EXPECT_EQ(read_hex_word("3fc00000"), 0x3FC00000u);
  EXPECT_EQ(read_hex_word("123456789"), 0x23456789u);
  EXPECT_EQ(read_hex_word("100000000"), 0u);
}

}  // namespace
