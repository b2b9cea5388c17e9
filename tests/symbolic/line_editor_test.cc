#include "symbolic/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"
#include "console/screen_size.h"
#include "console/session_log.h"
#include "support/fake_seams.h"
#include "support/screen_model.h"
#include "support/temp_folder.h"
#include "support/terminal_screen.h"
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
  // The fake board never stops the program a g starts: each line after a g line goes
  // after the abort, a blank.
  const DispatchCase cases[] = {
      {"g 1" + kLeft + "2\r", "g 0021\r\n\r\n", "an insert before the last digit"},
      {"x 12" + kHome + kDel + "g" + kEnd + "3\r", "g 0123\r\n\r\n", "Home, Del, End"},
      {"g 123" + kLeft + kLeft + kErase + "\r", "g 0023\r\n\r\n", "0x7F in the middle"},
      {"g 1\r" + kUp + "\r", "g 0001\r\n\r\n g 0001\r\n\r\n", "Up and Enter send it again"},
      {"g 1\rg 2\r" + kUp + kUp + "\r", "g 0001\r\n\r\n g 0002\r\n\r\n g 0001\r\n\r\n",
       "two steps back"},
      {"g 1\rg 7" + kUp + kDown + "\r", "g 0001\r\n\r\n g 0007\r\n\r\n",
       "Down past the newest line brings back the line being typed"},
      {"g 1\r" + kUp + kUp + kUp + "5\r", "g 0001\r\n\r\n g 0015\r\n\r\n",
       "Up stops at the oldest line, which can then be edited"},
      {kUp + "\r", "\r\n", "Up enters nothing: no H, no Illegal Command"},
      {"g 1\r" + kUp + kLeft + "start+\r", "g 0001\r\n\r\n g 0101\r\n\r\n",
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
  run_symbolic(fakes, "rd 1234567\rrd\r");
  // Symbolic mode entered again, on a fresh help screen: the fake board answers nothing,
  // and a line typed while it owes prompts would be kept off the screen.
  run_symbolic(fakes, kUp + kUp + kDown);
  ScreenModel screen;
  screen.feed(after_help_screen(fakes.console.text()));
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

namespace {

// The text of `length` characters that stands on the screen from the line's first
// character, found from where the screen cursor stands at place `cursor` of a line that
// began in column start and wraps at the terminal's width.
std::string line_on_screen(const TerminalScreen& screen, int start, int cursor, int length) {
  int width = screen.columns();
  int first_row = screen.cursor_row() - (start - 1 + cursor) / width;
  std::string text;
  for (int i = 0; i < length; ++i) {
    int offset = start - 1 + i;
    std::string row = screen.row(first_row + offset / width);
    size_t column = static_cast<size_t>(offset % width);
    text.push_back(column < row.size() ? row[column] : ' ');
  }
  return text;
}

// A line of n characters that shows where each one is: "g " and then the digits of the
// places.
std::string numbered_line(size_t n) {
  std::string line = "g ";
  for (size_t i = 0; line.size() < n; ++i) line += static_cast<char>('0' + i % 10);
  return line;
}

}  // namespace

// A line longer than the row wraps at the terminal's right margin; every edit, anywhere in
// it, leaves the screen showing the line and the cursor at its place.
TEST(LongLineEditor, TheScreenShowsTheWrappedLineAfterEveryEdit) {
  const std::string line = numbered_line(150);
  struct Case {
    std::string keys;
    std::string expected;
    const char* why;
  };
  std::string deleted_at_start = line.substr(1);
  std::string middle = line.substr(0, 70) + "y" + line.substr(70);
  const Case cases[] = {
      {line + kHome + kDel, deleted_at_start, "Home then Delete: the whole line moves left"},
      {line + times(80, kLeft) + "y", middle, "Left across a wrap, then an insert"},
      {line + times(80, kLeft) + kErase, line.substr(0, 69) + line.substr(70),
       "0x7F across a wrap"},
      {line + times(80, kLeft) + times(5, kDel), line.substr(0, 70) + line.substr(75),
       "Delete in the second row"},
      {line + kHome + times(3, kRight) + "z" + kEnd + "q",
       line.substr(0, 3) + "z" + line.substr(3) + "q", "Right from the start, End"},
      {"rd\r" + line + kUp, "rd", "Up puts a short line in the long one's place"},
      {"rd\r" + line + kUp + kDown, line, "Down brings the long line back"},
      {"rd\r" + numbered_line(255) + kUp, "rd", "a line of 255 characters, scrolled"},
  };
  for (int width : {80, 100, 67, 200}) {
    for (const Case& c : cases) {
      FakeSeams fakes;
      fakes.console.set_size(25, width);
      refresh_screen_size();
      TestSymbols symbols{{{"start", "0100"}}};
      run_symbolic(fakes, c.keys, false);
      TerminalScreen screen(25, width);
      screen.feed(fakes.console.text());
      // The line began after the help screen's last text (column 67), or after rd and
      // its eight blanks there (nothing answers them here).
      int start = 67 + (c.keys.compare(0, 3, "rd\r") == 0 ? 2 + 8 : 0);
      start = (start - 1) % width + 1;
      int length = static_cast<int>(std::max(c.expected.size(), line.size() + 1));
      std::string shown = line_on_screen(screen, start, line_cursor, length);
      std::string expected = c.expected + std::string(length - c.expected.size(), ' ');
      EXPECT_EQ(shown, expected) << width << " columns: " << c.why << "\n" << screen.text();
      EXPECT_EQ(std::string(command_line, strlen(command_line)).substr(0, c.expected.size()),
                c.expected)
          << c.why;
    }
  }
}

// The session log keeps lines without rows: an edit across the wraps reaches it as the
// same move along the line, so the line it keeps is the line as edited.
TEST(LongLineEditor, TheSessionLogKeepsTheLineAsEdited) {
  const std::string line = numbered_line(150);
  FakeSeams fakes;
  fakes.console.set_size(25, 80);
  refresh_screen_size();
  TempFolder folder;
  std::string message;
  ASSERT_TRUE(session_log_start(folder.file("session.log").c_str(), &message)) << message;
  TestSymbols symbols{{{"start", "0100"}}};
  run_symbolic(fakes, line + times(80, kLeft) + "y" + kHome + kDel + kEnd + "z", false);
  session_log_stop();
  std::string edited = line.substr(1, 69) + "y" + line.substr(70) + "z";
  EXPECT_EQ(folder.read("session.log"), edited + "\n");
}
