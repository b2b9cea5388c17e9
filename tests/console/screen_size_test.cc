#include "console/screen_size.h"

#include <string>

#include "console/screen.h"
#include "console/screen_record.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"

namespace {

TEST(ScreenSize, EachRowOfTheLayoutHasItsPlaceOnTheTerminal) {
  struct Case {
    int rows;
    int layout_row;
    int placed;
    const char* why;
  };
  const Case cases[] = {
      {25, 1, 1, "the layout's own size"},
      {25, 25, 25, ""},
      {40, 24, 24, "rows 1 to 24 stay on a taller terminal"},
      {40, 25, 40, "the bottom row is the last row"},
      {60, 25, 60, ""},
      {24, 20, 20, "on 24 rows the rows above row 21 stay"},
      {24, 22, 21, "those under it move up one"},
      {24, 23, 22, ""},
      {24, 24, 23, ""},
      {24, 25, 24, "the bottom row is still the last"},
      {20, 19, 19, "a smaller terminal keeps what it has room for"},
      {20, 23, 20, "and cuts the rest at its last row"},
  };
  for (const Case& c : cases) {
    FakeSeams fakes;
    fakes.console.set_size(c.rows, 80);
    refresh_screen_size();
    EXPECT_EQ(screen_row(c.layout_row), c.placed)
        << c.rows << " rows, row " << c.layout_row << ": " << c.why;
  }
}

TEST(ScreenSize, ATerminalThatCannotTellItsSizeIsTakenAsTheLayoutsOwn) {
  FakeSeams fakes;
  refresh_screen_size();
  EXPECT_EQ(screen_rows(), 25);
  EXPECT_EQ(screen_columns(), 80);
  EXPECT_FALSE(screen_too_small());
}

TEST(ScreenSize, OnlyATerminalBelow80x24IsTooSmall) {
  struct Case {
    int rows, columns;
    std::string notice;
  };
  const Case cases[] = {
      {24, 80, ""},
      {23, 80, "This terminal is 80x23: vok's screens need 80 columns by 24 rows."},
      {40, 79, "This terminal is 79x40: vok's screens need 80 columns by 24 rows."},
  };
  for (const Case& c : cases) {
    FakeSeams fakes;
    fakes.console.set_size(c.rows, c.columns);
    refresh_screen_size();
    EXPECT_EQ(screen_too_small(), !c.notice.empty());
    EXPECT_EQ(screen_size_notice(), c.notice);
  }
}

// The kept screen is written for the size the terminal has when it is drawn again.
TEST(ScreenSize, ARedrawPlacesTheKeptRowsForTheNewSize) {
  FakeSeams fakes;
  fakes.console.set_size(25, 80);
  refresh_screen_size();
  clear_screen();
  print_at(23, 11, "help");
  message_box(1, "message");  // waits for a key: none is there, so it ends at once
  fakes.console.set_size(40, 120);
  fakes.console.clear();
  redraw_recorded_screen();
  const std::string& out = fakes.console.text();
  EXPECT_NE(out.find("\x1b[23;11Hhelp"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[40;0Hmessage"), std::string::npos) << "the bottom row follows\n" << out;
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos) << out;
}

}  // namespace
