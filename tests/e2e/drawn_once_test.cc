// What the screen shows is what the board got, against the simulated board at 9600
// baud: keys typed while the board is busy are drawn once, whatever ends a download and
// however late the board's prompts come; the monitor's dialogues refuse an erase that
// the board would not take; the board's echo after the breakpoint table's F1 leaves the
// form's footer whole.
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "support/board_tap.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/help_lines.h"
#include "support/srecords.h"
#include "support/temp_folder.h"
#include "support/text_count.h"

namespace {

struct TappedBoard {
  explicit TappedBoard(const std::string& symbols = "START 0100\nTBL 0090\n") {
    folder.write("t.sym", symbols);
  }
  ::testing::AssertionResult start(int rows = 24) {
    if (!board.ready()) return ::testing::AssertionFailure() << "no board";
    VokOptions o;
    o.working_directory = folder.path();
    o.rows = rows;
    vok = std::make_unique<VokSession>(o);
    tap = std::make_unique<BoardTap>(*vok, board.link());
    if (!tap->ready()) return ::testing::AssertionFailure() << "no tap";
    if (!vok->wait_for_text(kSymbolicModeHelpLine) ||
        !vok->wait_until([&] { return count_of(tap->from_board(), ">") >= 2; }))
      return ::testing::AssertionFailure() << vok->screen_text();
    return ::testing::AssertionSuccess();
  }
  int prompts() { return count_of(tap->from_board(), ">"); }
  TempFolder folder;
  EvmsimRunner board{folder.path(), {"--baud", "9600"}};
  std::unique_ptr<VokSession> vok;
  std::unique_ptr<BoardTap> tap;
};

TEST(DrawnOnce, KeysTypedDuringADownloadStandOnceHoweverItEnds) {
  struct Case {
    std::string file;
    const char* stop;  // typed after rd: Ctrl-C, or nothing
    const char* why;
  };
  const Case cases[] = {
      {srecords(20000), "\x03", "stopped by Ctrl-C"},
      {srecords(40, 30), "", "stopped by the board's error"},
      {srecords(30), "", "ended normally"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TappedBoard b;
    b.folder.write("t.mot", c.file);
    ASSERT_TRUE(b.start());
    b.vok->type("\x14");
    ASSERT_TRUE(
        b.vok->wait_until([&] { return b.tap->from_board().find("S113") != std::string::npos; }));
    b.vok->type(std::string("rd") + c.stop);
    // The download's summary, then the board's prompt for the line end after it.
    ASSERT_TRUE(b.vok->wait_for_text("Download ", 20000)) << b.vok->screen_text();
    ASSERT_TRUE(b.vok->wait_until(
        [&] { return b.vok->screen_text().find("$rd") != std::string::npos; }, 10000))
        << b.vok->screen_text();
    b.vok->settle(400);  // whatever else the board still sends
    EXPECT_EQ(count_of(b.vok->screen_text(), "$rd"), 1) << b.vok->screen_text();
    EXPECT_EQ(b.vok->screen_text().find("rd$"), std::string::npos) << b.vok->screen_text();
    const size_t sent = b.tap->to_board().size();
    b.vok->type("\r");
    ASSERT_TRUE(b.vok->wait_for_text("PC=", 5000)) << b.vok->screen_text();
    EXPECT_EQ(count_of(b.tap->to_board().substr(sent), "rd"), 1) << "rd sent once";
  }
}

// rd is answered by two prompts (its own line end and the dispatcher's): keys typed
// once the first has come, before the second, stand once, after the second. The board
// may be quicker than the test, so the rounds go on until the keys have met the gap at
// least once; the test says how often they did.
TEST(DrawnOnce, ALineTypedBetweenTwoPromptsStandsOnceAfterTheSecond) {
  TappedBoard b;
  ASSERT_TRUE(b.start());
  int met = 0;
  int rounds = 0;
  for (; rounds < 30 && met < 3; ++rounds) {
    SCOPED_TRACE(rounds);
    const int prompts = b.prompts();
    const size_t shown_from = b.vok->output().size();
    b.vok->type("rd\r");
    ASSERT_TRUE(b.vok->wait_until([&] { return b.prompts() >= prompts + 1; }, 5000));
    if (b.prompts() == prompts + 1) ++met;  // the second has not come yet
    b.vok->type("toh 1");
    ASSERT_TRUE(b.vok->wait_until([&] { return b.prompts() >= prompts + 2; }, 5000));
    ASSERT_TRUE(b.vok->wait_until([&] {
      return b.vok->output().find("toh 1", shown_from) != std::string::npos;
    })) << b.vok->screen_text();
    b.vok->settle(100);
    EXPECT_EQ(count_of(b.vok->output().substr(shown_from), "toh 1"), 1)
        << ::testing::PrintToString(b.vok->output().substr(shown_from));
    b.vok->type("\r");
    ASSERT_TRUE(b.vok->wait_for_text("toh 1 = 0000:0001")) << b.vok->screen_text();
    ASSERT_TRUE(b.vok->wait_until([&] { return b.prompts() >= prompts + 3; }, 5000));
    b.vok->type("\x1b");  // a fresh screen for the next round
    ASSERT_TRUE(b.vok->wait_until([&] { return b.prompts() >= prompts + 4; }, 5000));
  }
  std::printf("the keys met the gap between the prompts in %d of %d rounds\n", met, rounds);
  EXPECT_GE(met, 1) << "never typed between the two prompts";
}

TEST(DrawnOnce, BackspaceInMemoryModifyIsRefusedAndTheScreenShowsWhatTheBoardTook) {
  TappedBoard b;
  ASSERT_TRUE(b.start());
  b.vok->type("mm tbl\r");
  ASSERT_TRUE(b.vok->wait_for_text("0090 00 $")) << b.vok->screen_text();
  const size_t sent = b.tap->to_board().size();
  b.vok->type(
      "34\x7f"
      "5\r");
  ASSERT_TRUE(b.vok->wait_for_text("ILLEGAL OPERAND")) << b.vok->screen_text();
  EXPECT_NE(b.vok->screen_text().find("0090 00 $345"), std::string::npos)
      << "the screen shows the 345 the board got\n"
      << b.vok->screen_text();
  EXPECT_EQ(b.tap->to_board().substr(sent, 4), "345\r") << "the Backspace was not sent";
  EXPECT_NE(b.vok->output().find('\a'), std::string::npos) << "the bell said no";
  b.vok->type("md tbl\r");
  EXPECT_TRUE(b.vok->wait_for_text("0090 00")) << "the board stored nothing\n"
                                               << b.vok->screen_text();
}

TEST(DrawnOnce, TheBoardsEchoAfterF1LeavesTheFootersLastLineWhole) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    TappedBoard b;
    b.folder.write("vok.prf", "Data File for VOK - Zavex, Inc.\r\nbreak,start,0100,1\r\n");
    ASSERT_TRUE(b.start(rows));
    b.vok->type("br\r");
    ASSERT_TRUE(b.vok->wait_for_text("Break Point Table")) << b.vok->screen_text();
    b.vok->type("\x1bOP");  // F1
    ASSERT_TRUE(b.vok->wait_until(
        [&] { return b.tap->from_board().find("BR 0100") != std::string::npos; }, 10000));
    ASSERT_TRUE(b.vok->wait_for_text("BR 0100")) << b.vok->screen_text();
    EXPECT_NE(
        b.vok->screen_text().find("   Press CNTL_T to toggle the breakpoint On (1) or Off (0)"),
        std::string::npos)
        << b.vok->screen_text();
    EXPECT_NE(b.vok->screen_text().find("   Press F1 to Save the Form"), std::string::npos);
  }
}

}  // namespace
