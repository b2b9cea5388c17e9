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

}  // namespace
