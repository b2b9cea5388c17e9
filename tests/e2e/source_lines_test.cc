// Source lines beside the board's answers, against the simulated board at 9600 baud with
// the demo program's listing (examples/t.rst) and the assembler's own symbol table
// (examples/t.sym) beside it: the screen and the batch output get them, the line never.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/fault_session.h"
#include "gtest/gtest.h"
#include "support/board_tap.h"
#include "support/demo_board.h"
#include "support/detached_process.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/example_files.h"
#include "support/help_lines.h"
#include "support/temp_folder.h"
#include "support/text_count.h"

namespace {

constexpr char kLoopSource[] = "  t.asm:29  LOOP:   bsr     DOUBLE          ; RESULT = 2 * RESULT";

// What went to the board from `from` on, the line ends of the command before (which the
// tap may pass on a moment after its answer was shown) left out at its start.
std::string sent_since(BoardTap& tap, size_t from) {
  std::string sent = tap.to_board().substr(from);
  while (sent.rfind("\r\n", 0) == 0) sent.erase(0, 2);
  return sent;
}

// The board's bytes as symbolic mode shows them with nothing added.
std::string as_shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out.push_back(c == '>' ? '$' : c);
  }
  return out;
}

// vok started without --sym: each answer of the board stands on the screen as it came
// (the prompt as $), commands typed while the board still answers the one before too;
// sym on brings the symbols and the source lines.
TEST(SourceLines, SymIsOffAtStartAndTheBoardsAnswersStandAsTheyCame) {
  ListingBoard b;
  ASSERT_TRUE(b.start({}));
  ASSERT_TRUE(b.at_prompt());
  size_t board_from = b.tap->from_board().size();
  size_t shown_from = b.vok->output().size();
  b.vok->type("md start\rrd\rasm start\r.");
  auto answered = [&](const std::string& text) {
    return as_shown(text).find("asm 0100\n0100 9C        RSP $") != std::string::npos;
  };
  ASSERT_TRUE(
      b.vok->wait_until([&] { return answered(b.tap->from_board().substr(board_from)); }, 10000));
  ASSERT_TRUE(
      b.vok->wait_until([&] { return answered(b.vok->output().substr(shown_from)); }, 10000))
      << b.vok->screen_text();
  const std::string board = as_shown(b.tap->from_board().substr(board_from));
  const std::string shown = as_shown(b.vok->output().substr(shown_from));
  for (const char* command : {"md 0100", "rd", "asm 0100"}) {
    std::string answer = board.substr(board.find(command));
    answer = answer.substr(0, answer.find('$') + 1);
    EXPECT_NE(shown.find(answer), std::string::npos)
        << "the answer to " << command << " byte for byte:\n"
        << answer << "\nshown:\n"
        << shown;
  }
  EXPECT_EQ(shown.find('<'), std::string::npos) << "no symbol";
  EXPECT_EQ(shown.find("t.asm:"), std::string::npos) << "no source line";

  b.vok->type("\rsym on\rmd start\rrd\r");
  EXPECT_TRUE(b.wrote("0100 <start> 9C AE 04")) << b.vok->screen_text();
  EXPECT_TRUE(b.wrote("PC=0100 <start> A=")) << b.vok->screen_text();
  EXPECT_EQ(b.end(), 0);
}

TEST(SourceLines, BreakpointStepsListAndSymOffAgainstTheBoard) {
  ListingBoard b;
  ASSERT_TRUE(b.start());
  ASSERT_TRUE(b.at_prompt());
  ASSERT_TRUE(b.breakpoints_sent());

  size_t sent = b.tap->to_board().size();
  b.vok->type("g start\r");
  ASSERT_TRUE(b.vok->wait_for_text(
      "PC=010F <loop> A=3F X=00 SP=00FF CC=EA\n" + std::string(kLoopSource), 10000))
      << "the source line of LOOP below the register line\n"
      << b.vok->screen_text();
  ASSERT_TRUE(b.vok->wait_until(
      [&] { return b.tap->to_board().find("g 0100\r\n\r\n", sent) != std::string::npos; }));
  EXPECT_EQ(sent_since(*b.tap, sent), "g 0100\r\n\r\n") << "nothing more went to the board";

  b.vok->type("list loop\r");
  ASSERT_TRUE(b.vok->wait_for_text("*> t.asm:29  LOOP:   bsr     DOUBLE", 10000))
      << "the PC's line, at a breakpoint\n"
      << b.vok->screen_text();
  EXPECT_TRUE(b.vok->wait_for_text("   t.asm:21  START:  rsp")) << b.vok->screen_text();

  // Two steps typed at once: the second while the board still answers the first.
  b.vok->type("t\rt\r");
  ASSERT_TRUE(
      b.vok->wait_for_text("PC=011C <double> A=3F X=00 SP=00FD CC=EA\n"
                           "  t.asm:39  DOUBLE: lda     *RESULT+1",
                           10000))
      << b.vok->screen_text();
  ASSERT_TRUE(
      b.vok->wait_for_text("PC=011E <double+0002> A=C0 X=00 SP=00FD CC=EC\n"
                           "  t.asm:40          add     #0x80",
                           10000))
      << b.vok->screen_text();

  b.vok->type("list\r");
  ASSERT_TRUE(
      b.wrote("\n   t.asm:39  DOUBLE: lda     *RESULT+1\n > t.asm:40          add     #0x80\n"))
      << "list without an address: around the last PC\n"
      << b.vok->screen_text();

  b.vok->type("whr 11e\r");
  ASSERT_TRUE(b.wrote("whr 11e = double + 0002\n  t.asm:40          add     #0x80"))
      << b.vok->screen_text();

  b.vok->type("sym off\r");
  ASSERT_TRUE(b.vok->wait_for_text("sym off = off"));
  size_t board_from = b.tap->from_board().size();
  size_t shown_from = b.vok->output().size();
  sent = b.tap->to_board().size();
  b.vok->type("g start\r");
  ASSERT_TRUE(b.wrote_times("PC=010F A=3F X=00 SP=00FF CC=EA", 1)) << b.vok->screen_text();
  ASSERT_TRUE(b.vok->wait_until([&] {
    return as_shown(b.tap->from_board().substr(board_from)).find("CC=EA\n$") != std::string::npos;
  }));
  ASSERT_TRUE(b.vok->wait_until([&] {
    return as_shown(b.vok->output().substr(shown_from)).find("CC=EA\n$") != std::string::npos;
  }));
  // The answer from the board's echo of the command to the prompt after the registers.
  std::string answer = as_shown(b.tap->from_board().substr(board_from));
  answer = answer.substr(answer.find("g 0100"));
  answer = answer.substr(0, answer.find("CC=EA\n$") + 8);
  EXPECT_NE(as_shown(b.vok->output().substr(shown_from)).find(answer), std::string::npos)
      << "with sym off the board's answer stands on the screen byte for byte";
  EXPECT_EQ(b.vok->output().find("t.asm:", shown_from), std::string::npos);
  ASSERT_TRUE(b.vok->wait_until(
      [&] { return b.tap->to_board().find("g 0100\r\n\r\n", sent) != std::string::npos; }));
  EXPECT_EQ(sent_since(*b.tap, sent), "g 0100\r\n\r\n");
  EXPECT_EQ(b.end(), 0);
}

TEST(SourceLines, TheAssemblersSymbolTableServesAsTheSymbolFile) {
  ListingBoard b;
  ASSERT_TRUE(b.start());
  ASSERT_TRUE(b.at_prompt());
  b.vok->type("adr loop\r");
  ASSERT_TRUE(b.vok->wait_for_text("adr loop = 010f")) << b.vok->screen_text();
  b.vok->type("md result\r");
  ASSERT_TRUE(b.vok->wait_for_text("0084 <result> 00 00 00 00", 10000)) << b.vok->screen_text();
  b.vok->type("src\r");
  ASSERT_TRUE(b.vok->wait_for_text("Source listing (t.rst): 23 lines of code, from t.asm."))
      << b.vok->screen_text();
  EXPECT_EQ(b.end(), 0);
}

// The demo program with LDX #4 made LDX #5: the listing is not that of this file.
std::string changed_program() {
  std::string records = example_file("t.mot");
  size_t at = records.find("AE04");
  records.replace(at, 4, "AE05");
  size_t sum_at = records.find("\r\n", at) - 2;
  unsigned sum = std::stoul(records.substr(sum_at, 2), nullptr, 16);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", (sum - 1) & 0xFF);
  records.replace(sum_at, 2, digits);
  return records;
}

TEST(SourceLines, AStaleListingIsSaidAtLoadAndAtDownload) {
  ListingBoard b(changed_program());
  ASSERT_TRUE(b.start());
  const std::string said =
      "Listing (t.rst) is not that of t.mot: 1 byte differs, the first at 0102.";
  ASSERT_TRUE(b.vok->wait_for_text(said, 10000)) << b.vok->screen_text();
  b.vok->type(" ");
  ASSERT_TRUE(b.at_prompt());
  b.vok->type("\x14");  // CNTL_T
  ASSERT_TRUE(b.wrote_times(said, 2, 20000)) << "once more after the download\n"
                                             << b.vok->screen_text();
  ASSERT_TRUE(b.vok->wait_for_text("S9030100FB", 10000));
  EXPECT_EQ(count_of(b.vok->output(), said), 2) << "once each time";
  EXPECT_EQ(b.end(), 0);
}

TEST(SourceLines, CtrlCStopsALongListingLoadWhileTheBoardIsBusy) {
  ListingBoard b;
  std::string lines;
  lines.reserve(30u << 20);
  for (int i = 0; i < 900000; ++i) lines += "0100 9C              START   RSP\r\n";
  b.folder.write("big.lst", lines);
  ASSERT_TRUE(b.start());
  ASSERT_TRUE(b.at_prompt());
  // A dump of about four seconds, and the load named while it runs.
  b.vok->type("md 100 3ff\r");
  ASSERT_TRUE(b.vok->wait_for_text("0110 <loop+0001>", 10000)) << b.vok->screen_text();
  b.vok->type("src big.lst\r");
  long before_kb = -1;
  ASSERT_TRUE(b.vok->wait_until(
      [&] {
        long rss = fault::status_kb(b.vok->pid(), "VmRSS");
        if (before_kb < 0) before_kb = rss;
        return rss > before_kb + 20 * 1024;
      },
      20000))
      << "the load is under way";
  b.vok->type("\x03");
  ASSERT_TRUE(b.vok->wait_for_text("Listing (big.lst), stopped: ", 20000)) << b.vok->screen_text();
  EXPECT_TRUE(b.vok->wait_for_text("03F0 ", 20000)) << "the dump goes on to its end\n"
                                                    << b.vok->screen_text();
  b.vok->type("src\r");
  ASSERT_TRUE(b.vok->wait_for_text("Source listing (big.lst): ", 10000)) << "what was read stays";
  EXPECT_EQ(b.end(), 0);
}

TEST(SourceLines, BatchOutputCarriesTheSourceLine) {
  ListingBoard b;
  ASSERT_TRUE(b.board.ready());
  b.folder.write("s.vok",
                 "sym on\nbr\n!expect BR 010F\ng start\n!expect /^  t.asm:29  LOOP:/\n"
                 "sym off\ng start\n!expect-not t.asm:29\n");
  DetachedOptions o;
  o.arguments = {"--batch", "s.vok", b.board.link()};
  o.working_directory = b.folder.path();
  DetachedProcess vok(o);
  ASSERT_EQ(vok.wait_exit(60000), 0) << vok.out() << vok.err();
  // With sym on the register line carries its symbol, as on the screen.
  EXPECT_NE(
      vok.out().find("PC=010F <loop> A=3F X=00 SP=00FF CC=EA\n" + std::string(kLoopSource) + "\n"),
      std::string::npos)
      << vok.out();
  EXPECT_EQ(count_of(vok.out(), "t.asm:29"), 1) << "not with sym off\n" << vok.out();
}

}  // namespace
