// The user's program running on the simulated board at 9600 baud (examples/blink.mot,
// which runs until it is stopped): Ctrl-C stops it with the monitor's abort, a command
// typed while it runs stops it first and then goes whole, and the screen says that it
// runs. Keys are typed while the board is busy, on terminals of 24 and 25 rows.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/board_tap.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/help_lines.h"
#include "support/temp_folder.h"
#include "support/text_count.h"
#include "symbolic/run_notice.h"

namespace {

constexpr char kGoLine[] = "g 0100\r\n\r\n";

// The blinker loaded into a board at 9600 baud, its symbols and listing beside it, and
// vok on the board through a tap that keeps every byte of both sides.
struct BlinkBoard {
  explicit BlinkBoard(int terminal_rows, std::vector<std::string> board_options = {})
      : rows(terminal_rows), extra(std::move(board_options)), board(prepare(), options()) {}
  const std::string& prepare() {
    for (const char* ending : {".mot", ".sym", ".rst"})
      std::filesystem::copy_file(std::string(VOK_SOURCE_DIR) + "/examples/blink" + ending,
                                 folder.file(std::string("t") + ending));
    return folder.path();
  }
  std::vector<std::string> options() {
    std::vector<std::string> all = {"--baud", "9600", "--load", folder.file("t.mot")};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  }
  ::testing::AssertionResult start() {
    if (!board.ready()) return ::testing::AssertionFailure() << "no board";
    VokOptions o;
    o.working_directory = folder.path();
    o.rows = rows;
    o.arguments = {"--sym"};  // the stop is looked for with its symbols and source line
    vok = std::make_unique<VokSession>(o);
    tap = std::make_unique<BoardTap>(*vok, board.link());
    if (!tap->ready()) return ::testing::AssertionFailure() << "no tap";
    // The help screen, then the board's prompts for the CR of the opening and the CR LF
    // that opens the mode.
    if (!vok->wait_for_text(kSymbolicModeHelpLine) ||
        !vok->wait_until([&] { return count_of(tap->from_board(), ">") >= 2; }))
      return ::testing::AssertionFailure() << vok->screen_text();
    return ::testing::AssertionSuccess();
  }
  // What vok sent since `from` (an index into to_board()).
  std::string sent_since(size_t from) { return tap->to_board().substr(from); }
  // g 100, and the board running the blinker: its echo has come and vok says so.
  ::testing::AssertionResult run_blinker() {
    vok->type("g 100\r");
    if (!vok->wait_for_text(kRunNotice, 5000))
      return ::testing::AssertionFailure() << "no running line\n" << vok->screen_text();
    return ::testing::AssertionSuccess();
  }
  // The prompts the board has sent.
  int prompts() { return count_of(tap->from_board(), ">"); }

  int rows;
  std::vector<std::string> extra;  // more of evmsim's options
  TempFolder folder;
  EvmsimRunner board;
  std::unique_ptr<VokSession> vok;
  std::unique_ptr<BoardTap> tap;
};

TEST(RunningProgram, CtrlCSendsOneAbortAndTheStopComesAsForABreakpoint) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    BlinkBoard b(rows);
    ASSERT_TRUE(b.start());
    const size_t before_go = b.tap->to_board().size();
    ASSERT_TRUE(b.run_blinker());
    ASSERT_TRUE(b.vok->wait_until([&] { return b.sent_since(before_go) == kGoLine; }))
        << ::testing::PrintToString(b.sent_since(before_go));
    const int prompts = b.prompts();
    const size_t shown_from = b.vok->output().size();
    const auto struck = std::chrono::steady_clock::now();
    b.vok->type("\x03");
    ASSERT_TRUE(b.vok->wait_until([&] {
      const std::string& out = b.vok->output();
      size_t aborted = out.find("ABORTED", shown_from);
      return aborted != std::string::npos &&
             out.find("PC=0116 <loop+0001>", aborted) != std::string::npos;
    })) << b.vok->screen_text();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - struck);
    EXPECT_LT(took.count(), 500) << "the stop's answer within half a second";
    ASSERT_TRUE(b.vok->wait_until([&] { return b.prompts() == prompts + 1; }));
    EXPECT_EQ(b.sent_since(before_go), std::string(kGoLine) + " ")
        << "after the g line one abort byte, and nothing a command could start with";
    EXPECT_TRUE(b.vok->wait_until([&] {
      return b.vok->screen_text().find(kRunNotice) == std::string::npos;
    })) << "the running line goes when the program stops\n"
        << b.vok->screen_text();
    EXPECT_NE(b.vok->screen_text().find("t.asm:42"), std::string::npos)
        << "the source line below the register line, as for a breakpoint\n"
        << b.vok->screen_text();

    // At the prompt Ctrl-C is the line end, as it always was.
    const size_t after_stop = b.tap->to_board().size();
    b.vok->type("\x03");
    EXPECT_TRUE(b.vok->wait_until([&] { return b.sent_since(after_stop) == "\r\n"; }))
        << ::testing::PrintToString(b.sent_since(after_stop));
  }
}

// A stop of the simulated part's own, here the COP's reset of the blinker (which never
// services the watchdog of --cop) 65.536 ms into the run, ends the run as the monitor's
// other stops do: the running line goes, no abort is sent, and the next command goes as
// it is.
TEST(RunningProgram, ThePartsCopResetEndsTheRunAsAStop) {
  BlinkBoard b(24, {"--cop"});
  ASSERT_TRUE(b.start());
  const size_t before_go = b.tap->to_board().size();
  const int prompts = b.prompts();
  const size_t shown_from = b.vok->output().size();
  b.vok->type("g 100\r");
  ASSERT_TRUE(b.vok->wait_until([&] {
    return b.vok->output().find("COP RESET", shown_from) != std::string::npos;
  })) << b.vok->screen_text();
  ASSERT_TRUE(b.vok->wait_until([&] { return b.prompts() == prompts + 1; }));
  EXPECT_TRUE(b.vok->wait_until([&] {
    return b.vok->screen_text().find(kRunNotice) == std::string::npos;
  })) << b.vok->screen_text();
  b.vok->type("rd\r");
  ASSERT_TRUE(b.vok->wait_until([&] { return b.prompts() == prompts + 2; }))
      << b.vok->screen_text();
  EXPECT_EQ(b.sent_since(before_go), std::string(kGoLine) + "rd\r\n\r\n")
      << "no abort before the next command";
}

TEST(RunningProgram, ACommandTypedWhileItRunsStopsItAndGoesWhole) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    BlinkBoard b(rows);
    ASSERT_TRUE(b.start());
    const size_t before_go = b.tap->to_board().size();
    ASSERT_TRUE(b.run_blinker());
    b.vok->type("md 80 81\r");
    ASSERT_TRUE(b.vok->wait_for_text("0080 <ms> ", 5000)) << b.vok->screen_text();
    const std::string want = kGoLine + std::string(" md 0080 0081\r\n");
    ASSERT_TRUE(b.vok->wait_until([&] { return b.sent_since(before_go) == want; }))
        << ::testing::PrintToString(b.sent_since(before_go));
    EXPECT_EQ(b.vok->output().find("ILLEGAL"), std::string::npos) << b.vok->screen_text();
    EXPECT_EQ(b.vok->output().find("ABORTED", b.vok->output().find("0080 <ms> ")),
              std::string::npos)
        << "the stop came before the dump";
    // The line typed while the program ran stands once, after the stop's prompt.
    EXPECT_EQ(count_of(b.vok->screen_text(), "md 80 81"), 1) << b.vok->screen_text();
  }
}

// Each round starts the blinker and types a command, half of them at once (while the
// board is still echoing the g line), half once vok says the program runs.
TEST(RunningProgram, TwentyRoundsOfGoAndACommandAreEachAnsweredWhole) {
  BlinkBoard b(24);
  ASSERT_TRUE(b.start());
  struct Command {
    const char* typed;
    const char* sent;
    const char* answer;  // in the board's bytes
    int prompts;         // after it, one for each line end sent
  };
  const Command commands[] = {
      {"md 80 81\r", "md 0080 0081\r\n", "\r\n0080 ", 1},
      {"rd\r", "rd\r\n\r\n", "rd\r\nPC=", 2},
      {"md start\r", "md 0100\r\n", "\r\n0100 9C", 1},
  };
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const Command& c = commands[round % 3];
    const size_t sent_from = b.tap->to_board().size();
    const size_t board_from = b.tap->from_board().size();
    if (round % 2 == 0) {
      b.vok->type("g 100\r");
    } else {
      ASSERT_TRUE(b.run_blinker());
    }
    b.vok->type(c.typed);
    const std::string want = std::string(kGoLine) + " " + c.sent;
    ASSERT_TRUE(b.vok->wait_until([&] { return b.sent_since(sent_from) == want; }, 10000))
        << ::testing::PrintToString(b.sent_since(sent_from));
    // The command's answer, then the prompts for its line ends: the round is over.
    ASSERT_TRUE(b.vok->wait_until(
        [&] {
          std::string from_board = b.tap->from_board().substr(board_from);
          size_t answer = from_board.find(c.answer);
          return answer != std::string::npos &&
                 count_of(from_board.substr(answer), ">") >= c.prompts;
        },
        10000))
        << ::testing::PrintToString(b.tap->from_board().substr(board_from));
    EXPECT_EQ(b.tap->from_board().find("ILLEGAL", board_from), std::string::npos)
        << b.tap->from_board().substr(board_from);
  }
  EXPECT_EQ(b.vok->output().find("ILLEGAL"), std::string::npos);
}

}  // namespace
