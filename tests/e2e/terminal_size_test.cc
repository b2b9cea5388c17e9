// The screens on the terminals people have, against evmsim at 9600 baud: any size from
// 80x24 up, resized while vok runs, and the keys typed while the board is busy.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/srecords.h"
#include "support/temp_folder.h"
#include "support/text_count.h"

namespace {

struct Size {
  int rows, columns;
};
constexpr Size kSizes[] = {{24, 80}, {25, 80}, {30, 100}, {40, 120}, {60, 200}};

std::string named(Size size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

// The screen's text without the row that names the port (a device in the test's own
// temporary folder).
std::string without_port_row(const std::string& text) {
  size_t at = text.find("Comm Port is ");
  if (at == std::string::npos) return text;
  size_t start = text.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(0, start) + text.substr(text.find('\n', at) + 1);
}

// vok on evmsim at 9600 baud in a terminal of the given size, in a folder with t.mot and
// a t.sym of one symbol.
struct SizedSession {
  // through: a command vok's standard output goes through (vok | tee log), or none.
  explicit SizedSession(Size size, int records = 70, const std::string& history = "",
                        std::vector<std::string> through = {}) {
    folder.write("t.sym", "main 0100\r\n");
    if (!history.empty()) folder.write("vok.hst", history);
    folder.write("t.mot", srecords(records));
    if (!board.ready()) return;
    VokOptions options = options_on_port(folder.path(), board.link());
    options.rows = size.rows;
    options.columns = size.columns;
    options.as_job = !through.empty();  // a pipeline is a job of the shell's
    options.output_through = std::move(through);
    vok = std::make_unique<VokSession>(options);
  }
  // The help screen with the monitor's two opening prompts under it.
  bool at_help_screen() {
    return vok && vok->wait_until([&] { return count_of(vok->screen_text(), "$") == 2; });
  }
  TempFolder folder;
  EvmsimRunner board{folder.path(), {"--baud", "9600"}};
  std::unique_ptr<VokSession> vok;
};

const char* const kHelpLines[] = {
    "Zavex, Inc.  --  VOK, the 68HC05 EVM Terminal",
    "Motorola Evaluation Module Interface",
    "CNTL_X Exits This Program.",
    "CNTL_N switches PC to `native' mode.",
    "ESC Shows you this Screen.",
    "exit and enter 1 or 2 as an argument after typing VOK.",
};

TEST(TerminalSizes, TheHelpScreenStaysWholeUnderTheOpeningPrompts) {
  for (Size size : kSizes) {
    SizedSession s(size);
    ASSERT_TRUE(s.at_help_screen()) << named(size) << "\n" << (s.vok ? s.vok->screen_text() : "");
    EXPECT_EQ(s.vok->screen_row(1), std::string(19, ' ') + kHelpLines[0])
        << named(size) << ": the first row is still on screen\n"
        << s.vok->screen_text();
    std::string text = s.vok->screen_text();
    size_t at = 0;
    for (const char* line : kHelpLines) {
      at = text.find(line, at);
      EXPECT_NE(at, std::string::npos) << named(size) << ": " << line;
    }
    // Rows 24 and 25 of the layout, moved up one on a terminal of 24 rows.
    int last = std::min(size.rows, 25);
    EXPECT_EQ(s.vok->screen_row(last), "$") << named(size) << ": the second prompt";
    EXPECT_EQ(s.vok->screen_row(last - 1), "$") << named(size);
    EXPECT_NE(s.vok->screen_row(last - 2).find(kHelpLines[5]), std::string::npos) << named(size);
  }
}

// The download's echo scrolls above its status line on the last row; the summary stands
// under the echo; nothing of the status line is left anywhere.
void expect_download_on_last_row(VokSession& vok, Size size) {
  vok.type("\x14");
  unsigned sent = 0, total = 0;
  ASSERT_TRUE(vok.wait_until(
      [&] {
        return std::sscanf(vok.screen_row(size.rows).c_str(), "Download: %u of %u bytes sent",
                           &sent, &total) == 2 &&
               sent > 1000;
      },
      10000))
      << named(size) << "\n"
      << vok.screen_text();
  EXPECT_EQ(vok.cursor_row(), size.rows - 1) << named(size) << ": the echo's row";
  EXPECT_EQ(count_of(vok.screen_text(), "bytes sent"), 1) << named(size) << vok.screen_text();
  EXPECT_NE(vok.screen_row(size.rows - 2).find("S113"), std::string::npos)
      << named(size) << ": the echo scrolls above it\n"
      << vok.screen_text();
  const std::string how = "Download ended at the end of the file";
  ASSERT_TRUE(vok.wait_until(
      [&] {
        std::string text = vok.screen_text();
        size_t summary = text.find(how);
        return summary != std::string::npos && text.find('$', summary) != std::string::npos;
      },
      10000))
      << named(size) << "\n"
      << vok.screen_text();
  std::string text = vok.screen_text();
  EXPECT_EQ(text.find("bytes sent"), std::string::npos) << named(size) << "\n" << text;
  int summary_row = 0;
  for (int r = 1; r <= size.rows; ++r)
    if (vok.screen_row(r).rfind(how, 0) == 0) summary_row = r;
  ASSERT_GT(summary_row, 1) << text;
  // The echo ends with the S9 record and the prompt the monitor gave after the load.
  EXPECT_EQ(vok.screen_row(summary_row - 2), "S9030200FA") << named(size) << "\n" << text;
  EXPECT_EQ(vok.screen_row(summary_row - 1), ">")
      << named(size) << ": the summary stands under the echo\n"
      << text;
  EXPECT_EQ(vok.screen_row(size.rows), "$") << named(size) << ": the prompt on the last row";
}

TEST(TerminalSizes, TheDownloadKeepsItsStatusLineOnTheLastRow) {
  for (Size size : kSizes) {
    SizedSession s(size, 45);
    ASSERT_TRUE(s.at_help_screen()) << named(size);
    expect_download_on_last_row(*s.vok, size);
  }
}

// vok | tee log: the size is the terminal's, read through standard input, not that of
// the pipe, so the screens are laid out as without it.
TEST(TerminalSizes, ThroughAPipeTheScreensAreLaidOutForTheTerminal) {
  for (Size size : {Size{24, 80}, Size{43, 132}}) {
    SizedSession s(size, 45, "", {"tee", "log"});
    ASSERT_TRUE(s.at_help_screen()) << named(size) << "\n" << (s.vok ? s.vok->screen_text() : "");
    expect_download_on_last_row(*s.vok, size);
  }
}

// A form's message goes on the terminal's last row, wherever that is.
TEST(TerminalSizes, AFormsMessageStandsOnTheLastRow) {
  for (Size size : kSizes) {
    SizedSession s(size);
    ASSERT_TRUE(s.at_help_screen()) << named(size);
    s.vok->type("\x06");  // CNTL_F
    ASSERT_TRUE(s.vok->wait_for_text("Abort and Exit"));
    s.vok->type("\r\rnofile.sym\r");
    const std::string message = "Symbol File (nofile.sym) not found.  -- Strike any key.";
    ASSERT_TRUE(s.vok->wait_until([&] { return s.vok->screen_row(size.rows) == message; }))
        << named(size) << "\n"
        << s.vok->screen_text();
    EXPECT_EQ(count_of(s.vok->screen_text(), "not found"), 1);
    s.vok->type(" ");
    EXPECT_TRUE(s.vok->wait_until([&] {
      return s.vok->screen_row(size.rows).find("not found") == std::string::npos;
    })) << "the key blanks it";
  }
}

// After a resize the screen is the one a fresh vok draws at the new size.
TEST(TerminalResize, EachScreenIsDrawnAgainForTheNewSize) {
  struct Case {
    std::string keys;   // into the screen, at the help screen
    std::string shown;  // the text that tells the screen is there (and a prompt after it)
    const char* why;
  };
  // The screen is whole once the text stands on it with the board's prompt after it,
  // when one is to come.
  auto whole = [](VokSession& vok, const std::string& shown) {
    return vok.wait_until([&] {
      std::string text = vok.screen_text();
      size_t at = text.find(shown);
      bool answer = shown == "verf" || shown == "PC=";
      bool prompted = !answer || text.find_first_of("$>", at) != std::string::npos;
      return at != std::string::npos && prompted;
    });
  };
  const Case cases[] = {
      {"", "", "the help screen"},
      {"\x06", "Abort and Exit", "the File Names Form"},
      {"\x06\r\rnofile.sym\r", "-- Strike any key.", "a form with its message on the last row"},
      {"br\r", "Off (0)", "the breakpoint table"},
      {"cmds\r", "-- more", "a page of cmds under the help screen"},
      {"help\r", "verf", "the board's answer in symbolic mode, which scrolls"},
      {"\x0e"
       "rd\r",
       "PC=", "the board's answer in native mode"},
  };
  for (Size to : {Size{40, 120}, Size{24, 80}}) {
    for (const Case& c : cases) {
      SizedSession fresh(to);
      ASSERT_TRUE(fresh.at_help_screen());
      fresh.vok->type(c.keys);
      ASSERT_TRUE(whole(*fresh.vok, c.shown)) << c.why;

      SizedSession resized({25, 80});
      ASSERT_TRUE(resized.at_help_screen());
      resized.vok->type(c.keys);
      ASSERT_TRUE(whole(*resized.vok, c.shown)) << c.why;
      resized.vok->resize(to.rows, to.columns);
      // Both screens are read as they go on arriving: the fresh one may still be drawing.
      EXPECT_TRUE(resized.vok->wait_until([&] {
        fresh.vok->pump(0);
        return without_port_row(resized.vok->screen_text()) ==
                   without_port_row(fresh.vok->screen_text()) &&
               resized.vok->cursor_row() == fresh.vok->cursor_row() &&
               resized.vok->cursor_column() == fresh.vok->cursor_column();
      })) << named(to)
          << ": " << c.why << "\nresized:\n"
          << resized.vok->screen_text() << "fresh:\n"
          << fresh.vok->screen_text();
    }
  }
}

// Started too small, a key typed, then made big enough: the help screen drawn again
// for the new size has no size line on its row 2, with no ESC.
TEST(TerminalResize, TheSizeLineGoesWhenTheTerminalIsMadeBigEnough) {
  for (Size to : {Size{24, 80}, Size{25, 80}}) {
    SizedSession s({20, 60});
    ASSERT_TRUE(s.at_help_screen()) << s.vok->screen_text();
    ASSERT_NE(s.vok->output().find("This terminal is 60x20"), std::string::npos)
        << "row 2 of the help screen (scrolled off by now)";
    s.vok->type("x");
    ASSERT_TRUE(
        s.vok->wait_until([&] { return s.vok->screen_text().find("$x") != std::string::npos; }));
    s.vok->resize(to.rows, to.columns);
    EXPECT_TRUE(s.vok->wait_until([&] {
      return s.vok->screen_row(1).find(kHelpLines[0]) != std::string::npos &&
             s.vok->screen_row(2).find_first_not_of(' ') == std::string::npos;
    })) << named(to)
        << "\n"
        << s.vok->screen_text();
    EXPECT_EQ(s.vok->screen_text().find("This terminal is"), std::string::npos)
        << s.vok->screen_text();
  }
}

// A resize during a download lays its screen out again: the status line on the new last
// row, the echo above it, nothing of the old status line anywhere, and the summary after.
TEST(TerminalResize, ADownloadFollowsTheNewSize) {
  const struct {
    Size to;
    std::vector<std::string> through;  // vok | tee log: the resize is seen all the same
  } cases[] = {{{40, 120}, {}}, {{24, 80}, {}}, {{43, 132}, {"tee", "log"}}};
  for (const auto& c : cases) {
    const Size to = c.to;
    SizedSession s({25, 80}, 80, "", c.through);
    ASSERT_TRUE(s.at_help_screen());
    VokSession& vok = *s.vok;
    vok.type("\x14");
    ASSERT_TRUE(vok.wait_until(
        [&] { return vok.screen_row(25).find("bytes/s") != std::string::npos; }, 5000));
    vok.resize(to.rows, to.columns);
    // Drawn for the new size: the status line on the last row and above it the echo
    // alone (the board's answers to nobr and load t, the records), once.
    auto laid_out = [&] {
      unsigned sent = 0, total = 0;
      if (std::sscanf(vok.screen_row(to.rows).c_str(), "Download: %u of %u bytes sent", &sent,
                      &total) != 2)
        return false;
      if (vok.screen_row(to.rows - 2).find("S113") == std::string::npos) return false;
      for (int r = 1; r < to.rows; ++r) {
        std::string row = vok.screen_row(r);
        bool echo = row.empty() || row.rfind("S1", 0) == 0 || row == "nobr" || row == ">load t";
        if (!echo) return false;
      }
      return true;
    };
    ASSERT_TRUE(vok.wait_until(laid_out, 5000)) << named(to) << "\n" << vok.screen_text();
    EXPECT_EQ(vok.cursor_row(), to.rows - 1);
    const std::string how = "Download ended at the end of the file";
    ASSERT_TRUE(vok.wait_for_text(how, 15000)) << vok.screen_text();
    ASSERT_TRUE(vok.wait_until([&] { return vok.screen_row(to.rows) == "$"; }));
    EXPECT_EQ(vok.screen_text().find("bytes sent"), std::string::npos) << vok.screen_text();
    EXPECT_EQ(vok.screen_row(to.rows - 2).rfind(how, 0), 0u) << vok.screen_text();
  }
}

// However vok ends during a download, the whole screen scrolls again afterwards.
TEST(TerminalResize, TheDownloadsScrollRegionIsGivenBackOnEveryWayOut) {
  struct Case {
    int signal_number;
    int status;
  };
  const Case cases[] = {{SIGTERM, 0}, {SIGHUP, 0}, {SIGSEGV, 128 + SIGSEGV}};
  for (const Case& c : cases) {
    SizedSession s({30, 100});
    ASSERT_TRUE(s.at_help_screen());
    VokSession& vok = *s.vok;
    vok.type("\x14");
    ASSERT_TRUE(vok.wait_until(
        [&] { return vok.screen_row(30).find("bytes sent") != std::string::npos; }, 5000));
    vok.send_signal(c.signal_number);
    EXPECT_EQ(vok.wait_exit(), c.status) << strsignal(c.signal_number);
    // A line feed on the last row scrolls the top row away only when no region is left.
    vok.feed_screen("\x1b[2J\x1b[1;1HTOP\x1b[30;1H\n");
    EXPECT_NE(vok.screen_row(1), "TOP") << strsignal(c.signal_number);
  }
}

// Keys typed while the download runs are shown on the command line after the board's
// prompt, and Enter sends that line once; an ESC struck then leaves the summary standing.
TEST(TypedDuringADownload, TheLineIsShownAfterThePromptAndAnEscEndsNothing) {
  SizedSession s({25, 80}, 60);
  ASSERT_TRUE(s.at_help_screen());
  VokSession& vok = *s.vok;
  vok.type("\x14");
  ASSERT_TRUE(vok.wait_until(
      [&] { return vok.screen_row(25).find("bytes/s") != std::string::npos; }, 5000));
  vok.type("rd\x1b");  // the ESC last: a letter right after it would make a sequence of it
  const std::string how = "Download ended at the end of the file";
  ASSERT_TRUE(vok.wait_for_text(how, 10000)) << vok.screen_text();
  ASSERT_TRUE(vok.wait_until([&] { return vok.screen_row(25) == "$rd"; }))
      << "the line Enter will send, after the prompt\n"
      << vok.screen_text();
  EXPECT_NE(vok.screen_text().find(how), std::string::npos) << "the ESC wiped nothing";
  EXPECT_EQ(count_of(vok.screen_text(), "rd"), 1) << "shown once, after the prompt\n"
                                                  << vok.screen_text();
  EXPECT_EQ(vok.screen_text().find("CNTL_X Exits"), std::string::npos) << vok.screen_text();
  EXPECT_EQ(vok.cursor_column(), 4);
  vok.type("\r");
  ASSERT_TRUE(vok.wait_for_text("PC=")) << vok.screen_text();
  ASSERT_TRUE(vok.wait_until([&] { return vok.screen_row(25) == "$"; }));
  EXPECT_EQ(count_of(vok.screen_text(), "PC="), 1) << "rd went once\n" << vok.screen_text();
  EXPECT_EQ(vok.screen_text().find("Illegal"), std::string::npos) << vok.screen_text();
}

// A command line of 150 characters at 80 columns wraps twice; Up, Down, Left, Delete and
// Home redraw it where it stands, and Enter sends what the screen shows.
TEST(LongCommandLine, EditedAcrossTheWrapsItReadsBackAsTheLine) {
  // The line Up recalls comes from the history file, so that no answer of the board's
  // (whose prompts may come while the long line is typed) stands in the way.
  SizedSession s({25, 80}, 70, "rd\r\n");
  ASSERT_TRUE(s.at_help_screen());
  VokSession& vok = *s.vok;
  const std::string blanks(142, ' ');
  // The blanks after the command word are skipped, so the rest is short enough.
  const std::string typed = "xmd" + blanks + "0 fxf";  // 150 characters
  const std::string line = "md" + blanks + "0 ff";
  vok.type(typed);
  ASSERT_TRUE(vok.wait_until([&] { return vok.cursor_row() == 25 && vok.cursor_column() == 72; }))
      << vok.screen_text();
  // Up shows rd, Down the long line again; Left twice and Delete take the x between the
  // f's, Home and Delete the first x.
  vok.type("\x1b[A");
  ASSERT_TRUE(vok.wait_until([&] {
    return vok.screen_row(24) == "$rd" && vok.screen_row(25).empty();
  })) << vok.screen_text();
  vok.type("\x1b[B\x1b[D\x1b[D\x1b[3~\x1b[H\x1b[3~");
  ASSERT_TRUE(vok.wait_until([&] { return vok.cursor_row() == 24 && vok.cursor_column() == 2; }))
      << vok.screen_text();
  // The line began after the prompt at row 24, column 2, and wrapped onto row 25.
  std::string shown = vok.screen_at(24, 2, 79) + vok.screen_at(25, 1, 69);
  EXPECT_EQ(shown, line) << vok.screen_text();
  EXPECT_EQ(vok.screen_at(25, 70, 11), std::string(11, ' ')) << "nothing left past its end";
  EXPECT_EQ(vok.screen_row(23), "$") << "nothing drawn above it\n" << vok.screen_text();
  vok.type("\r");
  EXPECT_TRUE(vok.wait_for_text("00F0 ")) << "the board shows 0 to ff\n" << vok.screen_text();
  EXPECT_EQ(vok.screen_text().find("Illegal"), std::string::npos);
}

}  // namespace
