// vok against the simulated board, set up as `make demo` sets it up.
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
      return ::testing::AssertionFailure() << "after " << after << ", row " << row << " is \""
                                           << shown << "\"\n" << vok.screen_text();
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
// and the monitor's prompt, shown as $, has come below it; then until the line is quiet.
bool redrawn_after(VokSession& vok, const std::string& keys) {
  const size_t before = vok.output().size();
  vok.type(keys);
  const bool drawn = vok.wait_until([&] {
    return vok.output().find("CNTL_X Exits This Program.", before) != std::string::npos &&
           vok.screen_row(24) == "$";
  });
  vok.settle(300);
  return drawn;
}

TEST(EvmsimSession, HelpScreenStaysWholeAfterStartEscAndTheShell) {
  DemoFixture f({"--baud", "9600"});
  ASSERT_TRUE(f.board.ready());
  VokOptions options = f.options();
  options.environment["VOK_SHELL"] = "true";  // CNTL_D: a shell that exits at once
  VokSession vok(options);
  for (const auto& [keys, after] : {std::pair<std::string, const char*>{"", "start"},
                                    {"\x1b", "ESC"},
                                    {"\x04", "the shell"}}) {
    ASSERT_TRUE(redrawn_after(vok, keys)) << after << "\n" << vok.screen_text();
    EXPECT_TRUE(help_screen_is_whole(vok, after));
  }
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

TEST(EvmsimSession, DownloadThenMdShowsTheProgramsBytes) {
  DemoFixture f;
  ASSERT_TRUE(f.board.ready());
  VokSession vok(f.options());
  ASSERT_TRUE(vok.wait_for_text("$"));
  ASSERT_TRUE(run_demo_program_steps(vok));
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

}  // namespace
