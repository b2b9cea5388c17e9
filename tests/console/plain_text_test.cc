#include "console/plain_text.h"

#include <string>

#include "gtest/gtest.h"

namespace {

std::string plain(const std::string& bytes) {
  PlainText text;
  std::string out;
  text.feed(bytes.data(), bytes.size(), &out);
  text.finish(&out);
  return out;
}

TEST(PlainText, LeavesTheLinesTheScreenShows) {
  struct Case {
    std::string bytes;
    std::string expected;
    const char* why;
  };
  const Case cases[] = {
      {"rd\r\nPC=0100\r\n>", "rd\nPC=0100\n>\n", "the board's CR LF is one line end"},
      {"x\nIllegal Command (x1).", "x\nIllegal Command (x1).\n", "vok's own LF"},
      {"\r\n\n>\r\n", ">\n", "the empty lines before the first text are dropped"},
      {"a\n\rb\n", "a\nb\n", "LF CR is one line end too"},
      {"a\r\r\nb", "a\nb\n", "CRs before the LF add nothing"},
      {"a\n\nb", "a\n\nb\n", "an empty line stays"},
      {"abc\rxy\n", "xyc\n", "a lone CR writes over the line, as on the screen"},
      {"md x\x1b[1D \x1b[1Dstart\n", "md start\n", "the line editor's erase step"},
      {"mdx\b \b\n", "md\n", "the board's erase: Backspace, blank, Backspace"},
      {"ab\x1b[5Dc\n", "cb\n", "a cursor-left past the start stops there"},
      {"$\x1b[2J\x1b[4;4H\x1b[1;20HTitle", "$\nTitle\n",
       "clearing and placing end a line that holds text, and add no empty ones"},
      {"text   \n", "text\n", "blanks at the end of a line go"},
      {"\x1b[25;0H      \x1b[25;0H", "", "a line of blanks (a message blanked) is no line"},
      {"a\x07\x18\x7f\x01"
       "b\n",
       "ab\n", "other control characters are dropped"},
      {"a\tb\n", "a\tb\n", "a tab stays"},
      {"\x1b[?25h\x1b[0m\x1b(B\x1b"
       "7x\n",
       "x\n", "other sequences are dropped whole"},
      {"\x1b]0;title\x07y\n", "y\n", "an OSC string up to BEL"},
      {"\x1b]0;title\x1b\\z\n", "z\n", "an OSC string up to ESC backslash"},
      {"a\x1b[12\nb", "a\nb\n", "a control character inside a sequence ends it and counts"},
      {std::string("a\0b\n", 4), "ab\n", "NUL is dropped"},
      {"\xc3\xa9t\xc3\xa9\n", "\xc3\xa9t\xc3\xa9\n", "bytes above 0x7F are text"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain(c.bytes), c.expected) << c.why;
}

TEST(PlainText, PiecesGiveWhatTheWholeGives) {
  const std::string bytes =
      "$md x\x1b[1D \x1b[1Dstart        md 0100\r\n0100 9C AE\x1b]0;t\x07\r\n>";
  const std::string whole = plain(bytes);
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    PlainText text;
    std::string out;
    text.feed(bytes.data(), cut, &out);
    text.feed(bytes.data() + cut, bytes.size() - cut, &out);
    text.finish(&out);
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
}

TEST(PlainText, AnUnendedLineWaitsAndAVeryLongOneIsEnded) {
  PlainText text;
  std::string out;
  text.feed("a\r\n>", 4, &out);
  EXPECT_EQ(out, "a\n");
  EXPECT_EQ(text.pending(), ">");
  std::string flood(PlainText::kLongestLine + 10, 'x');
  out.clear();
  text.feed(flood.data(), flood.size(), &out);
  EXPECT_EQ(out, ">" + std::string(PlainText::kLongestLine - 1, 'x') + "\n");
  EXPECT_EQ(text.pending(), std::string(11, 'x'));
}

TEST(PlainText, AnUnendedSequenceOrStringIsBounded) {
  std::string long_parameters = "\x1b[" + std::string(100, '1') + "m" + "after\n";
  EXPECT_NE(plain(long_parameters).find("after"), std::string::npos);
  std::string endless = "\x1b]" + std::string(PlainText::kLongestString + 1, 's') + "after\n";
  EXPECT_EQ(plain(endless), "after\n");
}

}  // namespace
