// vok against the simulated board, set up as `make demo` sets it up.
#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/demo_program_steps.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/example_files.h"
#include "support/help_lines.h"
#include "support/temp_folder.h"

namespace {

struct DemoFixture {
  explicit DemoFixture(std::vector<std::string> board_options = {})
      : board(folder.path(), std::move(board_options)) {
    for (const char* name : {"t.mot", "t.sym"}) folder.write(name, example_file(name));
  }
  VokOptions options() { return options_on_port(folder.path(), board.link()); }
  VokOptions options_with_symbols() {
    VokOptions o = options();
    o.arguments = {"--sym"};
    return o;
  }
  TempFolder folder;
  EvmsimRunner board;
};

// What each of rows 1-23 of the help screen begins with once leading blanks are gone;
// empty for a row that is blank.
constexpr const char* kHelpRows[23] = {
    "Zavex, Inc.  --  VOK, the 68HC05 EVM Terminal",
    "",
    "Motorola Evaluation Module Interface",
    "|-----------",
    "",
    "CNTL_X Exits This Program.",
    "",
    "CNTL_F Change the File Names Form.",
    "",
    "CNTL_T Downloads the File (t.mot).",
    "",
    "CNTL_D Calls DOS -- Type Exit to Return.",
    "",
    "CNTL_B Browses the File (t.sym) - (ESC exits browse).",
    "",
    kSymbolicModeHelpLine,
    "",
    "CNTL_H browses the documentation file, VOK.DOC.",
    "",
    "ESC Shows you this Screen.",
    "",
    "Comm Port is",
    "exit and enter 1 or 2 as an argument after typing VOK.",
};

// Rows 1-23 hold the whole help screen: the monitor's answers to the line ends vok sends
// (its prompt) have not scrolled any of it away.
::testing::AssertionResult help_screen_is_whole(VokSession& vok, const char* after) {
  for (int row = 1; row <= 23; ++row) {
    std::string shown = vok.screen_row(row);
    shown.erase(0, shown.find_first_not_of(' ') == std::string::npos
                       ? shown.size()
                       : shown.find_first_not_of(' '));
    const std::string wanted = kHelpRows[row - 1];
    if (wanted.empty() ? !shown.empty() : shown.rfind(wanted, 0) != 0) {
      return ::testing::AssertionFailure()
             << "after " << after << ", row " << row << " is \"" << shown << "\"\n"
             << vok.screen_text();
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(EvmsimSession, NativeModeTalksToTheMonitor) {
  DemoFixture f;
  ASSERT_TRUE(f.board.ready());
  VokSession vok(f.options());
  ASSERT_TRUE(vok.wait_for_text("`native' mode"));
  ASSERT_TRUE(vok.wait_for_text("$")) << "the monitor's prompt, shown as $";
  vok.type("\x0e");
  ASSERT_TRUE(vok.wait_for_text("`symbolic' mode"));
  vok.type("rd\r");
  ASSERT_TRUE(vok.wait_for_text("PC=0100 A=00 X=00 SP=00FF CC=E8")) << vok.screen_text();
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

// Types keys (none at start) and waits until vok has drawn the help screen after them
// and the monitor's prompt, shown as $, has come below it.
bool redrawn_after(VokSession& vok, const std::string& keys) {
  const size_t before = vok.output().size();
  vok.type(keys);
  return vok.wait_until([&] {
    return vok.output().find("CNTL_X Exits This Program.", before) != std::string::npos &&
           vok.screen_row(24) == "$";
  });
}

// The monitor answers in turn, so its answer to a command typed now comes after its
// answers to every line end vok sent for the help screen. Up to that answer, the lines
// shown after the help screen's last line (row 23), the command's own line among them,
// fit rows 24 and 25: no prompt scrolled the help screen.
::testing::AssertionResult help_screen_stays_until_the_next_answer(VokSession& vok,
                                                                   const char* after) {
  const size_t help_end = vok.output().rfind(kHelpScreenLastLine);
  if (help_end == std::string::npos)
    return ::testing::AssertionFailure() << "after " << after << ", no help screen";
  vok.type("rd\r");
  if (!vok.wait_until([&] { return vok.output().find("PC=", help_end) != std::string::npos; }))
    return ::testing::AssertionFailure() << "after " << after << ", no answer to rd\n"
                                         << vok.screen_text();
  const std::string shown =
      vok.output().substr(help_end, vok.output().find("PC=", help_end) - help_end);
  const auto line_ends = std::count(shown.begin(), shown.end(), '\n');
  if (line_ends > 3)  // the help screen's own, then rows 24 and 25
    return ::testing::AssertionFailure() << "after " << after << ", " << line_ends
                                         << " line ends after the help screen before the "
                                            "answer to rd: "
                                         << shown;
  // The answer ends with the monitor's prompt, and the prompt for the line end that
  // vok's loop sends after a command: nothing of it is left to come into the next step.
  const size_t answer = vok.output().find("PC=", help_end);
  if (!vok.wait_until([&] {
        const std::string& out = vok.output();
        return std::count(out.begin() + static_cast<std::ptrdiff_t>(answer), out.end(), '$') >= 2;
      }))
    return ::testing::AssertionFailure() << "after " << after << ", no two prompts after rd\n"
                                         << vok.screen_text();
  return ::testing::AssertionSuccess();
}

TEST(EvmsimSession, HelpScreenStaysWholeAfterStartEscAndTheShell) {
  DemoFixture f({"--baud", "9600"});
  ASSERT_TRUE(f.board.ready());
  VokOptions options = f.options();
  options.environment["VOK_SHELL"] = "true";  // CNTL_D: a shell that exits at once
  VokSession vok(options);
  for (const auto& [keys, after] :
       {std::pair<std::string, const char*>{"", "start"}, {"\x1b", "ESC"}, {"\x04", "the shell"}}) {
    ASSERT_TRUE(redrawn_after(vok, keys)) << after << "\n" << vok.screen_text();
    EXPECT_TRUE(help_screen_is_whole(vok, after));
    EXPECT_TRUE(help_screen_stays_until_the_next_answer(vok, after));
  }
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

TEST(EvmsimSession, DownloadThenMdShowsTheProgramsBytes) {
  DemoFixture f;
  ASSERT_TRUE(f.board.ready());
  VokSession vok(f.options_with_symbols());
  ASSERT_TRUE(vok.wait_for_text("$"));
  ASSERT_TRUE(run_demo_program_steps(vok));
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

}  // namespace
