#include "batch/batch_expectation.h"

#include <chrono>
#include <string>

#include "gtest/gtest.h"

namespace {

#ifdef VOK_HAVE_RE2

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
      {"\\(4[0-9A-F]{7}\\)", true, true, "escapes, classes, counts"},
      {"\\d+\\.\\d{6}\\.$", true, true, "\\d and the other class escapes"},
      {"(?:IEEE|FUNCTION) hex", true, true, "groups that capture nothing"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output_holds(output, c.wanted, c.pattern), c.holds) << c.why;
  }
}

TEST(BatchExpectation, APatternTheMatcherCannotTakeIsRefusedWithItsReason) {
  struct Case {
    const char* pattern;
    const char* reason;  // the start of what is said
  };
  const Case cases[] = {
      {"[0-9", "/[0-9/ is no regular expression: missing ]"},
      {"(a)\\1", "/(a)\\1/ is no regular expression: invalid escape"},
      {"PC=(?=01)", "/PC=(?=01)/ is no regular expression: invalid perl operator"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(check_pattern(c.pattern, &reason)) << c.pattern;
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
  }
  std::string reason;
  EXPECT_TRUE(check_pattern("^PC=[0-9A-F]{4}", &reason)) << reason;
}

// Patterns that make a backtracking matcher take exponential or quadratic time come back
// at once, on short lines and on lines far longer than any the board sends.
TEST(BatchExpectation, MatchingTakesTimeLinearInTheLine) {
  struct Case {
    std::string output;
    const char* pattern;
    bool holds;
  };
  const Case cases[] = {
      {std::string(40, 'a') + "b", "(a+)+$", false},
      {std::string(40, 'a'), "(a+)+$", true},
      {std::string(200000, 'a'), "(a|b)*c", false},
      {std::string(200000, 'a') + "\n" + std::string(200000, 'b'), "(a|b)*c", false},
      {std::string(kLongestMatchedLine - 1, 'a') + "c", "(a|b)*c", true},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(output_holds(c.output, c.pattern, true), c.holds) << c.pattern;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100))
        << c.pattern << " on " << c.output.size() << " characters";
  }
}

TEST(BatchExpectation, ALongLineIsMatchedOnItsFirstPartWhereItDoesNotEnd) {
  const std::string line = std::string(kLongestMatchedLine, 'a') + "XYZ";
  EXPECT_FALSE(output_holds(line, "XYZ", true)) << "beyond the part matched";
  EXPECT_FALSE(output_holds(line, "a$", true)) << "the line does not end where matching does";
  EXPECT_TRUE(output_holds(line, "^a{100}", true));
  EXPECT_TRUE(output_holds(line + "\nXYZ", "^XYZ$", true)) << "the next line is matched whole";
  EXPECT_TRUE(output_holds(line, "XYZ", false)) << "a text is looked for everywhere";
}

#else

TEST(BatchExpectation, WithoutRe2APatternIsRefusedNamingThePackage) {
  std::string reason;
  EXPECT_FALSE(check_pattern("^PC=", &reason));
  EXPECT_NE(reason.find("libre2-dev"), std::string::npos) << reason;
  EXPECT_TRUE(output_holds("PC=0100", "PC=", false)) << "texts are still looked for";
}

#endif

}  // namespace
