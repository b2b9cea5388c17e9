#include "terminal/download/download_screen.h"

#include <string>

#include "console/console_output.h"
#include "console/screen_size.h"
#include "gtest/gtest.h"
#include "platform/wait.h"
#include "support/fake_seams.h"
#include "support/terminal_screen.h"

namespace {

struct Size {
  int rows, columns;
};
// The terminals people have: the smallest the screens need, the layout's own, and larger.
constexpr Size kSizes[] = {{24, 80}, {25, 80}, {30, 100}, {40, 120}, {60, 200}};

constexpr char kStatus[] = "Download: 0 of 10 bytes sent";
constexpr char kOld[] = "$md 0 ff";

TEST(DownloadScreen, TheEchoScrollsAboveTheStatusLineOnTheLastRow) {
  struct Case {
    std::string echo;
    std::string above, last;  // the two rows above the status line (what stood on the
                              // last row before, when the echo is one line)
    int column;               // of the cursor afterwards, on the row above the status line
    const char* why;
  };
  for (Size size : kSizes) {
    const int w = size.columns;
    const Case cases[] = {
        {"abc\r\ndef", "abc", "def", 4, "a line end scrolls the echo up"},
        {"abc\ndef", "abc", "def", 4, "LF alone also starts the line at column 1"},
        {std::string(w, 'x') + "y", std::string(w, 'x'), "y", 2,
         "the character past the edge wraps"},
        {std::string(w, 'x'), kOld, std::string(w, 'x'), w, "a full row waits to wrap"},
        {"ab\bc", kOld, "ac", 3, "Backspace steps back"},
        {"\tX", kOld, "        X", 10, "a tab goes to the next multiple of 8"},
        {"\x1b[1mX\a", kOld, "X", 2, "a sequence and a bell take no room"},
        {"abc\rd", kOld, "dbc", 2, "CR goes back to column 1"},
    };
    for (const Case& c : cases) {
      FakeSeams fakes;
      fakes.console.set_size(size.rows, size.columns);
      const int bottom = size.rows;
      std::string old = "\x1b[" + std::to_string(bottom) + ";1H" + kOld;
      fakes.console.write(0, old.data(), old.size());
      {
        DownloadScreen screen;
        screen.show_status(kStatus);
        console_write(c.echo.data(), c.echo.size());
        TerminalScreen terminal(size.rows, size.columns);
        terminal.feed(fakes.console.text());
        std::string at = std::to_string(size.columns) + "x" + std::to_string(size.rows) + ": ";
        EXPECT_EQ(terminal.row(bottom - 2), c.above) << at << c.why;
        EXPECT_EQ(terminal.row(bottom - 1), c.last) << at << c.why;
        EXPECT_EQ(terminal.row(bottom), kStatus) << at << c.why;
        if (c.above != kOld) {
          EXPECT_EQ(terminal.row(bottom - 3), kOld) << at << "what stood there moved up";
        }
        EXPECT_EQ(terminal.cursor_row(), bottom - 1) << at << c.why;
        EXPECT_EQ(terminal.cursor_column(), c.column) << at << c.why;
        EXPECT_EQ(seams().console, &screen) << "it stands in for the console";
      }
      EXPECT_EQ(seams().console, &fakes.console) << "and gives it back";
    }
  }
}

// Many lines of echo scroll the region alone: the status line is never moved, drawn
// twice or left behind in the echo.
TEST(DownloadScreen, ALongEchoNeverTakesTheStatusLineWithIt) {
  for (Size size : kSizes) {
    FakeSeams fakes;
    fakes.console.set_size(size.rows, size.columns);
    TerminalScreen terminal(size.rows, size.columns);
    DownloadScreen screen;
    for (int line = 0; line < 3 * size.rows; ++line) {
      screen.show_status(("Download: " + std::to_string(line) + " of 99 bytes sent").c_str());
      console_printf("S1%02d\r\n", line);
    }
    terminal.feed(fakes.console.text());
    std::string text = terminal.text();
    EXPECT_EQ(text.find("Download"), text.rfind("Download")) << text;
    EXPECT_EQ(terminal.row(size.rows),
              "Download: " + std::to_string(3 * size.rows - 1) + " of 99 bytes sent");
    EXPECT_EQ(terminal.row(size.rows - 2), "S1" + std::to_string(3 * size.rows - 1)) << text;
    EXPECT_EQ(terminal.row(size.rows - 1), "");
  }
}

TEST(DownloadScreen, FinishLeavesTheSummaryUnderTheEchoAndTheWholeScreenScrolling) {
  for (Size size : kSizes) {
    FakeSeams fakes;
    fakes.console.set_size(size.rows, size.columns);
    {
      DownloadScreen screen;
      screen.show_status("Download: 5 of 10 bytes sent, 960 bytes/s");
      console_write("S1");
      screen.finish("Download ended at the end of the file: 10 of 10 bytes in 0.1 s.");
      console_write("\n>md 0 ff\n0000 00");  // the board's prompt and the next command
    }
    TerminalScreen terminal(size.rows, size.columns);
    terminal.feed(fakes.console.text());
    const int bottom = size.rows;
    EXPECT_EQ(terminal.row(bottom - 4), "S1");
    EXPECT_EQ(terminal.row(bottom - 3),
              "Download ended at the end of the file: 10 of 10 bytes in 0.1 s.");
    EXPECT_EQ(terminal.row(bottom - 2), "") << "nothing of the status line is left";
    EXPECT_EQ(terminal.row(bottom - 1), ">md 0 ff") << "the last row scrolls with the rest";
    EXPECT_EQ(terminal.row(bottom), "0000 00");
    const std::string& out = fakes.console.text();
    EXPECT_NE(out.find("\x1b[r", out.rfind("\x1b[1;")), std::string::npos)
        << "the region is given back";
  }
}

// A resize during the download draws it again for the new size: the same screen as a
// download's screen drawn afresh at that size shows after the same echo.
TEST(DownloadScreen, AResizeDrawsTheScreenAgainForTheNewSize) {
  const std::string echo =
      "S00B000006E706F6E65FB\r\nS1130000285F245F2212226A000424290008237C2A\r\n";
  const Size to[] = {{40, 120}, {24, 80}, {60, 200}};
  for (Size size : to) {
    std::string redrawn, fresh;
    {
      FakeSeams fakes;
      fakes.console.set_size(25, 80);
      set_screen_redraw([] {});
      DownloadScreen screen;
      screen.show_status(kStatus);
      console_write(echo.data(), echo.size());
      fakes.console.set_size(size.rows, size.columns);
      fakes.console.clear();
      screen_redraw()();
      TerminalScreen terminal(size.rows, size.columns);
      terminal.feed(fakes.console.text());
      redrawn = terminal.text();
      EXPECT_EQ(screen_rows(), size.rows) << "the size is read again";
    }
    {
      FakeSeams fakes;
      fakes.console.set_size(size.rows, size.columns);
      console_write("\x1b[2J");
      DownloadScreen screen;
      screen.show_status(kStatus);
      console_write(echo.data(), echo.size());
      TerminalScreen terminal(size.rows, size.columns);
      terminal.feed(fakes.console.text());
      fresh = terminal.text();
    }
    EXPECT_EQ(redrawn, fresh) << size.columns << "x" << size.rows;
  }
}

TEST(DownloadScreen, TheRedrawBeforeItIsPutBackAfterIt) {
  FakeSeams fakes;
  static int before_calls = 0;
  set_screen_redraw([] { ++before_calls; });
  void (*before)() = screen_redraw();
  {
    DownloadScreen screen;
    EXPECT_NE(screen_redraw(), before);
  }
  EXPECT_EQ(screen_redraw(), before);
}

}  // namespace
