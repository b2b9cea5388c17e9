#include "symbolic/parsing/split_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct SplitCase {
  std::string text;
  std::string field;
  std::string rest;
  const char* why;
};

TEST(SplitFieldTest, CutsWordAndRest) {
  const SplitCase cases[] = {
      {"md 100", "md", "100", "a word and one argument"},
      {"g+10", "g", "+10", "a '+' ends the word and begins the rest"},
      {"g - 10", "g", "- 10", "blanks after the word go, those inside the rest stay"},
      {"adr main   ", "adr", "main   ", "trailing blanks of the rest are kept"},
      {"   ", "", "", "only blanks"},
      {"", "", "", "empty text"},
      {"+5", "", "+5", "a leading sign leaves the word empty"},
      {"\t rd\t 12 34", "rd", "12 34", "tabs count as blanks"},
      {"help", "help", "", "nothing after the word"},
      {"help   ", "help", "", "only blanks after the word"},
      {"main-1+2", "main", "-1+2", "the rest runs to the end of the text"},
  };
  for (const SplitCase& c : cases) {
    char field[128] = "garbage";
    char rest[128] = "garbage";
    split_field(c.text.c_str(), field, sizeof field, rest, sizeof rest);
    EXPECT_EQ(field, c.field) << c.why;
    EXPECT_EQ(rest, c.rest) << c.why;
  }
}

TEST(SplitFieldTest, CutsOverlongWordAndRestToTheirBuffersAndSaysSo) {
  const std::string long_word(200, 'w');
  const std::string long_rest(200, 'r');
  const struct {
    std::string text;
    std::string field;
    std::string rest;
    bool whole;
    const char* why;
  } cases[] = {
      {long_word + " x", std::string(127, 'w'), "x", false,
       "the end of an over-long word is dropped, not carried into the rest"},
      {"w " + long_rest, "w", std::string(127, 'r'), false, "an over-long rest is cut"},
      {std::string(128, 'w'), std::string(127, 'w'), "", false, "a word alone, one too long"},
      {std::string(127, 'w') + " " + std::string(127, 'r'), std::string(127, 'w'),
       std::string(127, 'r'), true, "exactly 127 characters each fit"},
  };
  for (const auto& c : cases) {
    char field[128];
    char rest[128];
    EXPECT_EQ(split_field(c.text.c_str(), field, sizeof field, rest, sizeof rest), c.whole)
        << c.why;
    EXPECT_EQ(field, c.field) << c.why;
    EXPECT_EQ(rest, c.rest) << c.why;
  }
}

TEST(SplitFieldTest, SmallBuffersAreNeverOverrun) {
  char guarded[16];
  std::memset(guarded, '#', sizeof guarded);
  char rest[4];
  split_field("abcdefgh ijklmnop", guarded, 5, rest, sizeof rest);
  EXPECT_STREQ(guarded, "abcd");
  EXPECT_EQ(guarded[5], '#');
  EXPECT_STREQ(rest, "ijk");
}

}  // namespace
