#include "terminal/download_screen.h"

#include <string>

#include "console/console_output.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"
#include "support/screen_model.h"

namespace {

TEST(DownloadScreen, TheEchoScrollsAboveTheStatusLine) {
  struct Case {
    std::string echo;
    std::string row23, row24;
    int column;  // of the cursor afterwards, on row 24
    const char* why;
  };
  const Case cases[] = {
      {"abc\r\ndef", "abc", "def", 4, "a line end scrolls the echo up"},
      {"abc\ndef", "abc", "def", 4, "LF alone also starts the line at column 1"},
      {std::string(80, 'x') + "y", std::string(80, 'x'), "y", 2, "the 81st character wraps"},
      {std::string(80, 'x'), "", std::string(80, 'x'), 81,
       "80 characters fill the row only (the model's cursor stands past the edge)"},
      {"ab\bc", "", "ac", 3, "Backspace steps back"},
      {"\tX", "", "        X", 10, "a tab goes to the next multiple of 8"},
      {"\x1b[1mX\a", "", "X", 2, "a sequence and a bell take no room"},
      {"abc\rd", "", "dbc", 2, "CR goes back to column 1"},
  };
  for (const Case& c : cases) {
    FakeSeams fakes;
    fakes.console.write(0, "old screen", 10);
    {
      DownloadScreen screen;
      screen.show_status("Download: 0 of 10 bytes sent");
      console_write(c.echo.data(), c.echo.size());
      ScreenModel model;
      model.feed(fakes.console.text());
      EXPECT_EQ(model.trimmed_row(23), c.row23) << c.why;
      EXPECT_EQ(model.trimmed_row(24), c.row24) << c.why;
      EXPECT_EQ(model.trimmed_row(25), "Download: 0 of 10 bytes sent") << c.why;
      EXPECT_EQ(model.cursor_row(), 24) << c.why;
      EXPECT_EQ(model.cursor_column(), c.column) << c.why;
      EXPECT_EQ(seams().console, &screen) << "it stands in for the console";
    }
    EXPECT_EQ(seams().console, &fakes.console) << "and gives it back";
  }
}

TEST(DownloadScreen, FinishLeavesTheSummaryUnderTheEchoAndTheCursorBelow) {
  FakeSeams fakes;
  {
    DownloadScreen screen;
    screen.show_status("Download: 5 of 10 bytes sent");
    console_write("S1");
    screen.finish("Download ended at the end of the file: 10 of 10 bytes in 0.1 s.");
    console_write(">");  // the monitor's prompt, after the download
  }
  ScreenModel model;
  model.feed(fakes.console.text());
  EXPECT_EQ(model.trimmed_row(23), "S1");
  EXPECT_EQ(model.trimmed_row(24),
            "Download ended at the end of the file: 10 of 10 bytes in 0.1 s.");
  EXPECT_EQ(model.trimmed_row(25), ">") << "the status line went: the normal flow goes on there";
}

}  // namespace
