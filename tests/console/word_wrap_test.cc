/*
 * Checks the breaking of a text into lines of at most a given width.
 */
#include "console/word_wrap.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(WordWrap, BreaksAtBlanksAndCutsOnlyWordsLongerThanALine) {
  struct Case {
    std::string text;
    size_t width;
    std::string wrapped;
    const char* why;
  };
  // At width 8 "one two" fits but "one two three" does not, so the blank before three turns into
  // the line end. At width 4 abcdefghij is cut into 4, 4 and 2 letters, and klm gets its own line
  // because "ij klm" would take 6.
  const Case cases[] = {
      {"short line", 20, "short line", "what fits stays"},
      {"one two three", 8, "one two\nthree", "the blank before the word that passes is the break"},
      {"one two three", 7, "one two\nthree", "a line may fill the width exactly"},
      {"abcdefghij klm", 4, "abcd\nefgh\nij\nklm", "a word longer than a line is cut"},
      {"a\nb c", 3, "a\nb c", "line ends in the text stay"},
      {"x y", 0, "x y", "no width: as it is"},
      {"./evm: in use by minicom (process 4242, lock file /var/lock/LCK..pts_36).", 40,
       "./evm: in use by minicom (process 4242,\nlock file /var/lock/LCK..pts_36).",
       "the lock message at a narrow width"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width), c.wrapped) << c.why;
}

}  // namespace
