#include "symbolic/parsing/expression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fake_seams.h"
#include "symbolic/test_symbols.h"
#include "symbols/symbol_file.h"

namespace {

struct ExpressionTest : ::testing::Test {
  FakeSeams fakes;
  TestSymbols symbols{{{"main", "01ff"},
                       {"data", "80"},
                       {"big", "12345"},
                       {"none", ""},
                       {"start", "0100"},
                       {"beef", "0042"},
                       {"odd", "12g4"}}};

  // Resolves text; returns the address text, or "error: " and the message.
  std::string resolve(const std::string& text) {
    char buffer[256];
    copy_text(buffer, text);
    char out[kAddressTextSize];
    char error[kErrorTextSize];
    std::memset(out, '#', sizeof out);
    if (resolve_expression(buffer, out, error)) return out;
    return std::string("error: ") + error;
  }
  static void copy_text(char* destination, const std::string& text) {
    std::memcpy(destination, text.c_str(), text.size() + 1);
  }
};

struct ResolveCase {
  std::string text;
  std::string expected;
  const char* why;
};

TEST_F(ExpressionTest, ResolvesSymbolsNumbersAndOffsets) {
  const ResolveCase cases[] = {
      {"main", "01ff", "a bare symbol keeps its lower-case value"},
      {"main+1", "0200", "an offset gives four upper-case digits"},
      {"main - 200", "FFFF", "blanks around the sign; the result wraps"},
      {"main+10000", "01FF", "only the last four offset digits count"},
      {"data", "0080", "a short value is padded"},
      {"data+0", "0080", ""},
      {"data+7b", "00FB", ""},
      {"7", "0007", "a bare number is padded"},
      {"abcd", "abcd", "a bare number keeps the typed digits"},
      {"ABCD", "abcd", "typed upper case is lower-cased first"},
      {"MAIN+A", "0209", "symbol and offset are lower-cased"},
      {"12345", "???12345", "five digits get the ??? mark"},
      {"12345+1", "2346", "only the last four base digits count"},
      {"big", "???12345", "a long symbol value gets the ??? mark"},
      {"none", "???", "an empty symbol value gets the ??? mark"},
      {"main+5 junk", "0204", "what follows the offset is ignored"},
      {"main+5+6", "0204", "a second offset is ignored"},
      {"beef", "0042", "a symbol hides the number written the same way"},
      {"beef+1", "0043", "also with an offset"},
      {"0-1", "FFFF", "subtraction wraps below zero"},
      {"ffff+1", "0000", "addition wraps above FFFF"},
      {"+5", "0005", "an empty base counts as 0"},
      {"-1", "FFFF", "an empty base counts as 0, minus"},
      {"  main", "01ff", "leading blanks are skipped"},
      {"main   ", "01ff", "trailing blanks are not a tail"},
  };
  for (const ResolveCase& c : cases)
    EXPECT_EQ(resolve(c.text), c.expected) << c.text << ": " << c.why;
}

TEST_F(ExpressionTest, ReportsEachFailureWithItsMessage) {
  const ResolveCase cases[] = {
      {"", "error: Input was an empty string.", "empty"},
      {"   ", "error: Input was an empty string.", "blank"},
      {"xyz", "error: Symbol (xyz) not in symbol table.", "neither symbol nor hex"},
      {"10g+1", "error: Symbol (10g) not in symbol table.", "offset form, base not hex"},
      {"main 5", "error: Expected a + or - after (main).", "no sign before the offset"},
      {"main+", "error: Expected an offset field after (main) and (+).", "sign alone"},
      {"main+-5", "error: Expected an offset field after (main) and (+-5).",
       "a second sign ends the offset at once"},
      {"main + ", "error: Expected an offset field after (main) and (+ ).",
       "blanks after the sign are no offset"},
      {"+", "error: Expected an offset field after () and (+).", "a sign alone"},
      {"big+1", "error: Offset field (1) is not hex.", "the padded value ???12345 is not hex"},
      {"none+1", "error: Offset field (1) is not hex.", "the padded value ??? is not hex"},
      {"odd+1", "error: Offset field (1) is not hex.", "a symbol value that is not hex"},
      {"main+xy", "error: Offset field (xy) is not hex.", "an offset that is not hex"},
      {"100+1g", "error: Offset field (1g) is not hex.", "number base, bad offset"},
  };
  for (const ResolveCase& c : cases)
    EXPECT_EQ(resolve(c.text), c.expected) << c.text << ": " << c.why;
  EXPECT_EQ(fakes.console.text(), "") << "resolve_expression shows nothing itself";
}

TEST_F(ExpressionTest, LowerCasesTheCallersTextInPlace) {
  char text[] = "MAIN+1";
  char out[kAddressTextSize];
  char error[kErrorTextSize];
  ASSERT_EQ(resolve_expression(text, out, error), 1);
  EXPECT_STREQ(text, "main+1");
}

TEST_F(ExpressionTest, OverlongFieldsAreCutAndNeverOverrun) {
  const std::string long_hex(60, 'a');
  EXPECT_EQ(resolve(long_hex), "???" + std::string(20, 'a'))
      << "a long bare number is cut to the address buffer";
  EXPECT_EQ(resolve(std::string(100, 'f')), "???" + std::string(20, 'f'))
      << "a base over 63 characters is cut";
  EXPECT_EQ(resolve("main+" + std::string(100, '0') + "1"), "01FF")
      << "an offset over 63 characters is cut to its first 63";
  EXPECT_EQ(resolve(std::string(80, 'q')),
            "error: Symbol (" + std::string(63, 'q') + ") not in symbol table.");
  EXPECT_EQ(resolve("main " + std::string(100, 'x')), "error: Expected a + or - after (main).");
}

// No symbols loaded; a key waits for the no-symbols screen.
struct ExpressionNoSymbolsTest : ::testing::Test {
  ExpressionNoSymbolsTest() { fakes.keys.type(" "); }
  FakeSeams fakes;
  char out[kAddressTextSize];
  char error[kErrorTextSize];
};

TEST_F(ExpressionNoSymbolsTest, ShowsTheNoSymbolsScreenThenResolvesANumber) {
  char text[] = "100";
  ASSERT_EQ(resolve_expression(text, out, error), 1);
  EXPECT_STREQ(out, "0100");
  EXPECT_EQ(fakes.console.text(),
            "\x1b[2J\x1b[4;4H\x1b[12;4HSymbol Tree has no members."
            "\n\nStrike any key when ready\n");
  EXPECT_EQ(fakes.keys.left(), 0u) << "the screen waited for the key";
}

TEST_F(ExpressionNoSymbolsTest, ASymbolNameStillFailsAfterTheScreen) {
  char text[] = "main+1";
  ASSERT_EQ(resolve_expression(text, out, error), 0);
  EXPECT_STREQ(error, "Symbol (main) not in symbol table.");
}

TEST(PadHex4Test, PadsByLength) {
  const ResolveCase cases[] = {
      {"", "???", "empty"},
      {"1", "0001", ""},
      {"12", "0012", ""},
      {"123", "0123", ""},
      {"1234", "1234", "four digits stay"},
      {"12345", "???12345", "five or more get the mark"},
      {std::string(17, 'a'), "???" + std::string(17, 'a'), "the longest symbol value"},
      {std::string(23, 'a'), "???" + std::string(20, 'a'), "the buffer's end is kept"},
  };
  for (const ResolveCase& c : cases) {
    char text[kAddressTextSize];
    std::memcpy(text, c.text.c_str(), c.text.size() + 1);
    pad_hex4(text);
    EXPECT_EQ(text, c.expected) << '"' << c.text << "\" " << c.why;
  }
}

TEST(IsLowerHexTest, AcceptsOnlyLowerCaseDigits) {
  const struct {
    const char* text;
    bool expected;
  } cases[] = {{"", true},      {"0123456789", true}, {"abcdef", true}, {"ABCDEF", false},
               {"aBc", false},  {"g", false},         {"12 3", false},  {"-1", false},
               {"???1", false}, {"0x10", false}};
  for (const auto& c : cases) EXPECT_EQ(is_lower_hex(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ApplyHexOffsetTest, AddsAndSubtractsModulo65536) {
  const struct {
    const char* base;
    const char* offset;
    int sign;
    int result;
    const char* out;
  } cases[] = {
      {"01ff", "1", '+', 1, "0200"},  {"01ff", "200", '-', 1, "FFFF"},
      {"12345", "1", '+', 1, "2346"}, {"1", "10001", '+', 1, "0002"},
      {"", "5", '+', 1, "0005"},      {"", "", '-', 1, "0000"},
      {"ABCD", "1", '+', 0, ""},      {"1", "x", '+', 0, ""},
      {"???12345", "1", '+', 0, ""},
  };
  for (const auto& c : cases) {
    char out[kAddressTextSize] = "junk";
    EXPECT_EQ(apply_hex_offset(c.base, c.offset, c.sign, out), c.result) << c.base << c.offset;
    EXPECT_STREQ(out, c.out) << c.base << " " << c.offset;
  }
}

}  // namespace
