#include "console/cursor_column.h"

#include <string>

#include "console/screen_size.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"

namespace {

// Where an 80-column terminal's cursor stands after the bytes, counted from column 1.
TEST(CursorColumn, FollowsTheBytesAsTheTerminalPlacesTheCursor) {
  struct Case {
    std::string bytes;
    int column;
    const char* why;
  };
  const Case cases[] = {
      {"abc", 4, "each printable takes a column"},
      {"abc\r", 1, "CR goes back to column 1"},
      {"ab\tc", 10, "a tab goes to the next stop of 8"},
      {std::string(80, 'x'), 81, "a full row waits to wrap"},
      {std::string(80, 'x') + "y", 2, "and wraps with the next character"},
      {std::string(80, 'x') + "\b", 79, "a backspace at the wrap goes back from the last column"},
      {"abc\x1b[2D", 2, "cursor left"},
      {"\x1b[9C", 10, "cursor right"},
      {"\x1b[3;40H", 40, "a placing's column"},
      {"\x1b[99999999999999999D", 1, "a left of more digits than an int holds stops at 1"},
      {"\x1b[99999999999999999C", 80, "a right of as many stops at the last column"},
      {"\x1b[1;99999999999999H", 80, "a placing's long column stops at the last column"},
      {"\x1b[99999999999999999G", 80, "an absolute column, the same"},
      {"ab\x1b[31mc", 4, "a colour takes no room"},
      {std::string(160, 'x'), 81, "two full rows: the second waits to wrap too"},
      {std::string(245, 'x'), 6, "three rows and five"},
      {"\xc3\xa4\xe2\x82\xac", 3, "a UTF-8 character takes one column, whatever its bytes"},
      {std::string(79, 'x') + "\x1b[5D" + std::string(10, 'y'), 85 - 80,
       "a run after a move wraps"},
      {std::string(100, 'x') + "\r\n" + "ab", 3, "lines before the last count for nothing"},
      {"ab\x1b[1\nC", 4, "a line end inside a sequence does not end it"},
      {"ab\x1b[31m\r\ncd\tx", 10, "a sequence before the last line end, ended"},
  };
  for (const Case& c : cases) {
    FakeSeams fakes;
    fakes.console.set_size(25, 80);
    refresh_screen_size();
    reset_cursor_column();
    cursor_column_follow(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(cursor_column(), c.column) << c.why;
  }
}

// Text written in pieces, a byte at a time or in one write, leaves the cursor in the same
// place: the runs of printables are counted as the bytes one by one would move it.
TEST(CursorColumn, PiecesOfAnySizeLeaveTheCursorWhereOneWriteDoes) {
  const char alphabet[] = {'a', 'b', '\r', '\t', '\b',   '\x1b', '[',    '3',    ';',
                           'D', 'C', 'H',  'm',  '\xc3', '\xa4', '\x7f', '\x07', '\n'};
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (int width : {80, 7, 1}) {
    FakeSeams fakes;
    fakes.console.set_size(25, width);
    refresh_screen_size();
    for (int round = 0; round < 300; ++round) {
      std::string text;
      for (size_t n = next() % 400; n > 0; --n) {
        text += next() % 3 == 0 ? alphabet[next() % sizeof alphabet] : 'x';
      }
      reset_cursor_column();
      cursor_column_follow(text.data(), text.size());
      const int whole = cursor_column();
      reset_cursor_column();
      for (char c : text) cursor_column_follow(&c, 1);
      ASSERT_EQ(cursor_column(), whole) << "width " << width << ", round " << round;
    }
  }
}

// A screen made narrower while the cursor stood far right: the next character wraps.
TEST(CursorColumn, ARunAfterTheScreenNarrowedWrapsFromTheNewLastColumn) {
  FakeSeams fakes;
  fakes.console.set_size(25, 80);
  refresh_screen_size();
  reset_cursor_column();
  cursor_column_follow(std::string(70, 'x').data(), 70);
  fakes.console.set_size(25, 40);
  refresh_screen_size();
  cursor_column_follow("ab", 2);
  EXPECT_EQ(cursor_column(), 3);
}

}  // namespace
