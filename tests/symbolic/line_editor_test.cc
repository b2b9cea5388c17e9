#include "symbolic/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"
#include "support/fake_seams.h"
#include "support/screen_model.h"
#include "symbolic/command_history.h"
#include "symbolic/symbolic_run.h"
#include "symbolic/test_symbols.h"

namespace {

// The keys a terminal's editing keys reach symbolic mode as: 0, then the scan code.
const std::string kLeft("\0\x4b", 2);
const std::string kRight("\0\x4d", 2);
const std::string kHome("\0\x47", 2);
const std::string kEnd("\0\x4f", 2);
const std::string kDel("\0\x53", 2);
const std::string kUp("\0\x48", 2);
const std::string kDown("\0\x50", 2);
const std::string kErase = "\x7f";

std::string times(int n, const std::string& key) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key;
  return keys;
}

struct LineEditorTest : ::testing::Test {
  FakeSeams fakes;
  TestSymbols symbols{{{"start", "0100"}}};
};

struct ScreenCase {
  std::string keys;
  std::string shown;  // the screen's first row after the help screen
  int column;         // where the screen cursor stands, 1-based
  const char* why;
};

// What the screen shows of a line being edited, the screen cursor where the line's
// cursor is.
TEST_F(LineEditorTest, TheScreenFollowsEveryEdit) {
  const ScreenCase cases[] = {
      {"md 10" + kLeft + kLeft + "x", "md x10", 5, "typing in the middle inserts"},
      {"md 10" + times(9, kLeft) + "a", "amd 10", 2, "Left stops at the start"},
      {"md 10" + kHome + kDel + kDel + kDel + kEnd, "10", 3, "Home, Del three times, End"},
      {"md 10" + kEnd + kRight + kRight, "md 10", 6, "Right stops at the end"},
      {"md 123" + kLeft + kLeft + kErase, "md 23", 4, "0x7F erases before the cursor"},
      {"md 123" + kHome + kErase, "md 123", 1, "0x7F at the start does nothing"},
      {"md 1" + kDel, "md 1", 5, "Del at the end does nothing"},
      {"md 12" + kLeft + times(5, kErase), "2", 1, "erases up to the start, no further"},
      {kUp + kDown + "rd", "rd", 3, "Up and Down with no history do nothing"},
  };
  for (const ScreenCase& c : cases) {
    FakeSeams local;
    TestSymbols local_symbols{{{"start", "0100"}}};
    run_symbolic(local, c.keys);
    ScreenModel screen;
    screen.feed(after_help_screen(local.console.text()));
    EXPECT_EQ(screen.trimmed_row(1), c.shown) << c.why;
    EXPECT_EQ(screen.cursor_column(), c.column) << c.why;
    EXPECT_EQ(std::string(command_line, c.shown.size()), c.shown) << c.why;
  }
}

struct DispatchCase {
  std::string keys;
  std::string evm;  // what the EVM got after the opening line ends
  const char* why;
};

TEST_F(LineEditorTest, EnterSendsTheWholeLineWhereverTheCursorIs) {
  const DispatchCase cases[] = {
      {"g 1" + kLeft + "2\r", "g 0021\r\n\r\n", "an insert before the last digit"},
      {"x 12" + kHome + kDel + "g" + kEnd + "3\r", "g 0123\r\n\r\n", "Home, Del, End"},
      {"g 123" + kLeft + kLeft + kErase + "\r", "g 0023\r\n\r\n", "0x7F in the middle"},
      {"g 1\r" + kUp + "\r", "g 0001\r\n\r\ng 0001\r\n\r\n", "Up and Enter send it again"},
      {"g 1\rg 2\r" + kUp + kUp + "\r", "g 0001\r\n\r\ng 0002\r\n\r\ng 0001\r\n\r\n",
       "two steps back"},
      {"g 1\rg 7" + kUp + kDown + "\r", "g 0001\r\n\r\ng 0007\r\n\r\n",
       "Down past the newest line brings back the line being typed"},
      {"g 1\r" + kUp + kUp + kUp + "5\r", "g 0001\r\n\r\ng 0015\r\n\r\n",
       "Up stops at the oldest line, which can then be edited"},
      {kUp + "\r", "\r\n", "Up enters nothing: no H, no Illegal Command"},
      {"g 1\r" + kUp + kLeft + "start+\r", "g 0001\r\n\r\ng 0101\r\n\r\n",
       "a recalled line edited in the middle"},
  };
  for (const DispatchCase& c : cases) {
    FakeSeams local;
    TestSymbols local_symbols{{{"start", "0100"}}};
    SymbolicRun run = run_symbolic(local, c.keys);
    EXPECT_FALSE(run.ran_out_of_keys) << c.why;
    EXPECT_EQ(run.evm, c.evm) << c.why;
    EXPECT_EQ(run.screen.find("Illegal"), std::string::npos) << c.why << "\n" << run.screen;
  }
}

TEST_F(LineEditorTest, ARecalledShorterLineBlanksWhatTheLongerOneShowed) {
  run_symbolic(fakes, "rd 1234567\rrd\r" + kUp + kUp + kDown);
  ScreenModel screen;
  std::string text = after_help_screen(fakes.console.text());
  // Only the line after the second dispatch is looked at: from its eight blanks on.
  size_t first = text.find("rd 1234567        ");
  ASSERT_NE(first, std::string::npos);
  size_t second = text.find("rd        ", first + 18);
  ASSERT_NE(second, std::string::npos);
  screen.feed(text.substr(second + 10));
  EXPECT_EQ(screen.trimmed_row(1), "rd") << "rd 1234567 was there a moment before";
  EXPECT_EQ(screen.cursor_column(), 3);
}

TEST_F(LineEditorTest, AFullLineTakesNoInsertAnywhere) {
  run_symbolic(fakes, std::string(kCommandLineLength, 'a') + kHome + "b", false);
  EXPECT_EQ(command_line[0], 'a');
  EXPECT_EQ(line_cursor, 0);
  EXPECT_EQ(fakes.console.text().back(), '\x07');
}

TEST_F(LineEditorTest, EveryDispatchedLineIsKeptOnceAsTyped) {
  run_symbolic(fakes, "RD\rrd\rrd\r\r   \rg 1\r");
  ASSERT_EQ(history_count(), 4);
  EXPECT_STREQ(history_line(0), "RD");
  EXPECT_STREQ(history_line(1), "rd") << "the same line twice in a row is kept once";
  EXPECT_STREQ(history_line(2), "   ") << "a blank line is dispatched, so it is kept";
  EXPECT_STREQ(history_line(3), "g 1");
}

}  // namespace
