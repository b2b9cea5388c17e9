#include "terminal/batch_expectation.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(BatchExpectation, TextsAnywherePatternsOnOneLine) {
  const std::string output =
      "        md 0084\n0084 41 40 00 00\n>\nDecimal value of  IEEE hex (41400000) = 12.000000.\n>";
  struct Case {
    std::string wanted;
    bool pattern;
    bool holds;
    const char* why;
  };
  const Case cases[] = {
      {"= 12.000000.", false, true, "a text"},
      {"= 13.000000.", false, false, "a text that is not there"},
      {"0084 41", false, true, ""},
      {"decimal", false, false, "texts are compared with case"},
      {"^0084 41 40", true, true, "^ is the start of a line"},
      {"^md", true, false, "the blanks before md are part of its line"},
      {"^0084 41 40 00 00$", true, true, "$ is the end of a line"},
      {"^0084 41$", true, false, "and not any place in it"},
      {"^>$", true, true, "a prompt on its own line"},
      {"41\\n40", true, false, "a pattern does not reach over a line end"},
      {"\\(4[0-9A-F]{7}\\)", true, true, "ECMAScript: escapes, classes, counts"},
  };
  for (const Case& c : cases) {
    bool holds = !c.holds;
    std::string reason;
    ASSERT_TRUE(output_holds(output, c.wanted, c.pattern, &holds, &reason)) << c.why << reason;
    EXPECT_EQ(holds, c.holds) << c.why;
  }
}

TEST(BatchExpectation, ABadPatternIsRefusedWithItsReason) {
  std::string reason;
  EXPECT_TRUE(check_pattern("^PC=[0-9A-F]{4}", &reason));
  EXPECT_FALSE(check_pattern("[0-9", &reason));
  EXPECT_EQ(reason.rfind("/[0-9/ is no regular expression: ", 0), 0u) << reason;
}

}  // namespace
