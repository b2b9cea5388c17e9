#include "symbolic/float_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/fake_seams.h"
#include "symbolic/decimal_reference.h"
#include "symbolic/float_forms.h"
#include "symbolic/number_handler_run.h"

namespace {

struct FloatCommandsTest : ::testing::Test {
  FakeSeams fakes;
  int status = -1;

  std::string run(CommandHandler handler, const std::string& rest) {
    return run_handler(fakes, handler, "x", rest, &status);
  }
};

struct CommandCase {
  std::string rest;
  std::string printed;
  int status;
  const char* why;
};

void expect_cases(FloatCommandsTest& test, CommandHandler handler, const char* name,
                  const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) {
    EXPECT_EQ(test.run(handler, c.rest), c.printed) << name << " " << c.rest << ": " << c.why;
    EXPECT_EQ(test.status, c.status) << name << " " << c.rest;
  }
}

TEST_F(FloatCommandsTest, DecimalToIeee) {
  expect_cases(
      *this, command_df, "df",
      {
          {"1.5", "\nIEEE Hex value = 3fc00000.", 1, ""},
          {"-2.5", "\nIEEE Hex value = c0200000.", 1, ""},
          {"0.1", "\nIEEE Hex value = 3dcccccc.", 1, "truncated, not rounded"},
          {"3.14159", "\nIEEE Hex value = 40490fcf.", 1, "truncated, not rounded"},
          {"0", "\nIEEE Hex value = 00000000.", 1, "zero has its own line"},
          {"-0", "\nIEEE Hex value = 00000000.", 1, "whatever the sign"},
          {"0.000", "\nIEEE Hex value = 00000000.", 1, ""},
          {"20000000", "\nIEEE Hex value = 4b989680.", 1, "2^24 and more are halved down"},
          {"1e-30", "\nIEEE Hex value = da2425f.", 1, "no leading zero"},
          {"1e-3", "\nIEEE Hex value = 3a83126e.", 1, "a negative exponent, a positive number"},
          {"1.1754943508222875e-38", "\nIEEE Hex value = 800000.", 1, "2^-126, exponent field 1"},
          {"3.4e38", "\nIEEE Hex value = 7f7fc99e.", 1, "exponent field 254"},
          {"1.5 junk", "\nIEEE Hex value = 3fc00000.", 1, "what follows the number is ignored"},
          {"1.5abc", "\nIEEE Hex value = 3fc00000.", 1, ""},
          {"- 2.5", "\nIEEE Hex value = c0200000.", 1, "blanks after the minus"},
          {"", "", 0, "an empty line"},
          {"abc", "\nValue (abc) is not a number.", 0, "no number"},
          {"abc def", "\nValue (abc) is not a number.", 0, "the message names the first word"},
          {"-", "\nValue (-) is not a number.", 0, "a lone minus"},
          {"--1", "\nValue (--1) is not a number.", 0, "a second sign"},
          {"inf", "\nValue (inf) is not a number.", 0, "the library's infinity"},
          {"-inf", "\nValue (-inf) is not a number.", 0, ""},
          {"nan", "\nValue (nan) is not a number.", 0, "the library's NaN"},
          {"1e-40", "\nValue (1e-40) is out of range.", 0, "below 2^-126"},
          {"1.1754942e-38", "\nValue (1.1754942e-38) is out of range.", 0, "just below 2^-126"},
          {"3.5e38", "\nValue (3.5e38) is out of range.", 0, "2^128 and more"},
          {"-1e39", "\nValue (-1e39) is out of range.", 0, ""},
          {"1e999", "\nValue (1e999) is out of range.", 0, "beyond a double"},
          {"1e-999", "\nValue (1e-999) is out of range.", 0, "below a double, not zero"},
          {"0." + std::string(120, '0') + "1",
           "\nValue (0." + std::string(120, '0') + "1) is out of range.", 0,
           "the longest numbers a rest can hold are read whole"},
      });
}

TEST_F(FloatCommandsTest, DecimalToFunction) {
  expect_cases(*this, command_dff, "dff",
               {
                   {"1.5", "\nFunction Hex value = 7fc00000 00.", 1, ""},
                   {"-2.5", "\nFunction Hex value = 80a00000 ff.", 1, ""},
                   {"0", "\nFunction Hex value = 00000000 00.", 1, "zero has its own line"},
                   {"-0", "\nFunction Hex value = 00000000 00.", 1, "zero is never negative"},
                   {"1e-30", "\nFunction Hex value = 1ba2425f 00.", 1, "no leading zero"},
                   {"1e9", "\nFunction Hex value = 9cee6b28 00.", 1, ""},
                   {"6e-39", "\nFunction Hex value = 82ab1e 00.", 1, "exponent field 0"},
                   {"5e38", "\nFunction Hex value = ffbc143f 00.", 1, "exponent field 255"},
                   {"-5e38", "\nFunction Hex value = ffbc143f ff.", 1, ""},
                   {"", "", 0, "an empty line"},
                   {"abc", "\nValue (abc) is not a number.", 0, ""},
                   {"-", "\nValue (-) is not a number.", 0, ""},
                   {"--1", "\nValue (--1) is not a number.", 0, ""},
                   {"nan", "\nValue (nan) is not a number.", 0, ""},
                   {"inf", "\nValue (inf) is not a number.", 0, ""},
                   {"5e-39", "\nValue (5e-39) is out of range.", 0, "below 2^-127"},
                   {"7e38", "\nValue (7e38) is out of range.", 0, "2^129 and more"},
               });
}

TEST_F(FloatCommandsTest, IeeeToDecimal) {
  expect_cases(
      *this, command_fd, "fd",
      {
          {"3FC00000", "\nDecimal value of  IEEE hex (3fc00000) = 1.500000.", 1,
           "upper case is lower-cased and shown so"},
          {"c0200000", "\nDecimal value of  IEEE hex (c0200000) = -2.500000.", 1, "the sign bit"},
          {"3c000000", "\nDecimal value of  IEEE hex (3c000000) = 0.007813.", 1,
           "0.0078125 rounds away from zero"},
          {"00000000", "\nDecimal value of  IEEE hex (00000000) = 0.000000.", 1,
           "the leading one is added for field 0: 2^-127"},
          {"80000000", "\nDecimal value of  IEEE hex (80000000) = -0.000000.", 1, ""},
          {"ff", "\nDecimal value of  IEEE hex (ff) = 0.000000.", 1, "missing digits are zero"},
          {"123456789", "\nDecimal value of  IEEE hex (123456789) = 0.000000.", 1,
           "only the last eight digits count (23456789)"},
          {"4e6e6b28", "\nDecimal value of  IEEE hex (4e6e6b28) = 1000000000.000000.", 1, ""},
          {"501502f9", "\nDecimal value of  IEEE hex (501502f9) = 10000000000.000000.", 1,
           "10^10: from here 17 digits"},
          {"5f0ac723", "\nDecimal value of  IEEE hex (5f0ac723) = 9999999980506447800.000000.", 1,
           "digits after the 17th print as 0"},
          {"7f7fffff",
           "\nDecimal value of  IEEE hex (7f7fffff) = "
           "340282346638528850000000000000000000000.000000.",
           1, "the largest IEEE value: 17 digits cut off, not rounded"},
          {"ffffffff",
           "\nDecimal value of  IEEE hex (ffffffff) = "
           "-680564693277057710000000000000000000000.000000.",
           1, "field 255 is decoded as any other"},
          {"3fc0 0000", "", 0, "a blank is not a hexadecimal digit"},
          {"3fc00000 ", "", 0, "nor is a trailing blank"},
          {"3fg00000", "", 0, ""},
          {"", "", 0, "an empty line"},
      });
}

TEST_F(FloatCommandsTest, FunctionToDecimal) {
  expect_cases(
      *this, command_ffd, "ffd",
      {
          {"7fc00000 00", "\nDecimal value of FUNCTION hex (7fc00000 00) = 1.500000.", 1, ""},
          {"80a00000 FF", "\nDecimal value of FUNCTION hex (80a00000 ff) = -2.500000.", 1,
           "FF is lower-cased and means negative"},
          {"7fc00000", "\nNot enough input characters.", 0, "no sign"},
          {"7fc000000", "\nNot enough input characters.", 0, "nine characters"},
          {"7fc00000 0", "\nDecimal value of FUNCTION hex (7fc00000 0) = 1.500000.", 1,
           "ten characters are enough; one sign digit"},
          {"7fc0000000", "\nDecimal value of FUNCTION hex (7fc0000000) = 1.500000.", 1,
           "the sign may follow the word directly"},
          {"7fc00000   ff", "\nDecimal value of FUNCTION hex (7fc00000   ff) = -1.500000.", 1,
           "blanks before the sign are skipped"},
          {"7fc00000 fe", "\nDecimal value of FUNCTION hex (7fc00000 fe) = 1.500000.", 1,
           "only ff is negative"},
          {"7fc00000 ff junk", "\nDecimal value of FUNCTION hex (7fc00000 ff junk) = -1.500000.", 1,
           "what follows the sign is ignored but shown"},
          {"00000000 00", "\nDecimal value of FUNCTION hex (00000000 00) = 0.000000.", 1,
           "no leading one is added: zero"},
          {"00000001 00", "\nDecimal value of FUNCTION hex (00000001 00) = 0.000000.", 1, "2^-150"},
          {"ffffffff ff",
           "\nDecimal value of FUNCTION hex (ffffffff ff) = "
           "-680564693277057710000000000000000000000.000000.",
           1, "the largest FUNCTION value"},
          {"7fc00000 zz", "", 0, "the sign is not hexadecimal"},
          {"7fc0000g 00", "", 0, "the word is not hexadecimal"},
          {"7fc 00000 00", "", 0, "the first eight characters are the word, whatever they are"},
          {"", "", 0, "an empty line"},
      });
}

std::string hex8(uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", word);
  return text;
}

std::string signed_reference(bool negative, double magnitude) {
  return (negative ? "-" : "") + reference_decimal(magnitude);
}

// Every exponent field at the edges (0, 1, 254, 255) with each mantissa bit alone, none
// and all, both signs; then random words.
std::vector<uint32_t> sweep_words() {
  std::vector<uint32_t> words;
  for (uint32_t field : {0u, 1u, 127u, 254u, 255u}) {
    for (uint32_t sign : {0u, 0x80000000u}) {
      words.push_back(sign | field << 23);
      words.push_back(sign | field << 23 | 0x7FFFFF);
      for (int bit = 0; bit < 23; ++bit) words.push_back(sign | field << 23 | 1u << bit);
    }
  }
  std::mt19937 random(6);
  for (int i = 0; i < 20000; ++i) words.push_back(random());
  return words;
}

TEST_F(FloatCommandsTest, FdGivesTheExactValueOfEveryWordPrintedByTheRule) {
  for (uint32_t word : sweep_words()) {
    int field = static_cast<int>(word >> 23 & 0xFF);
    double exact = std::ldexp(static_cast<double>((word & 0x7FFFFF) | 0x800000), field - 150);
    ASSERT_EQ(ieee_magnitude(word), exact) << hex8(word);
    std::string text = hex8(word);
    ASSERT_EQ(run(command_fd, text), "\nDecimal value of  IEEE hex (" + text +
                                         ") = " + signed_reference(word >> 31, exact) + ".");
  }
}

TEST_F(FloatCommandsTest, DfGivesBackTheWordOfEveryEncodableValue) {
  for (uint32_t word : sweep_words()) {
    int field = static_cast<int>(word >> 23 & 0xFF);
    if (field == 0 || field == 255) continue;  // not encodable as IEEE
    double value = std::ldexp(static_cast<double>((word & 0x7FFFFF) | 0x800000), field - 150);
    char text[64];
    std::snprintf(text, sizeof text, "%s%.17g", word >> 31 ? "-" : "", value);
    char expected[64];
    std::snprintf(expected, sizeof expected, "\nIEEE Hex value = %x.", word);
    ASSERT_EQ(run(command_df, text), expected) << text;
  }
}

TEST_F(FloatCommandsTest, FunctionWordsGoBothWays) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    uint32_t word = random() | 0x800000;  // an encoded mantissa keeps its leading one
    bool negative = random() & 1;
    int field = static_cast<int>(word >> 24);
    double value = std::ldexp(static_cast<double>(word & 0xFFFFFF), field - 150);
    ASSERT_EQ(function_magnitude(word), value);
    std::string text = hex8(word) + (negative ? " ff" : " 00");
    ASSERT_EQ(run(command_ffd, text), "\nDecimal value of FUNCTION hex (" + text +
                                          ") = " + signed_reference(negative, value) + ".");
    char number[64];
    std::snprintf(number, sizeof number, "%s%.17g", negative ? "-" : "", value);
    char expected[64];
    std::snprintf(expected, sizeof expected, "\nFunction Hex value = %x %s.", word,
                  negative ? "ff" : "00");
    ASSERT_EQ(run(command_dff, number), expected) << number;
  }
}

}  // namespace
