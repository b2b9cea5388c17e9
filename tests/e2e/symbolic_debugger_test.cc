// The conveniences of symbolic mode against the simulated board at 9600 baud: the
// command history and its editing keys, the symbols beside the addresses of the board's
// answers, and that none of it reaches the line.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "support/board_tap.h"
#include "support/demo_board.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/help_lines.h"
#include "support/temp_folder.h"
#include "symbolic/run_notice.h"

namespace {

const std::string kUp = "\x1b[A";
const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kHome = "\x1b[H";
const std::string kDel = "\x1b[3~";
constexpr char kStartLine[] = "0100 <start> 9C AE 04 D6 01 28 E7 7F E7 83 5A 26 F6 3F 88 AD";

std::string times(int n, const std::string& key) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key;
  return keys;
}

// The board's bytes as symbolic mode must show them with no symbols added: the prompt
// as '$'; CRs left out on both sides, since the terminal adds its own before each LF.
// The line that said a program runs, and the blanks that took it away, are vok's own.
std::string as_shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out.push_back(c == '>' ? '$' : c);
  }
  for (size_t at = out.find(kRunNotice); at != std::string::npos; at = out.find(kRunNotice)) {
    size_t end = out.find_first_not_of(' ', at + std::strlen(kRunNotice));
    out.erase(at, (end == std::string::npos ? out.size() : end) - at);
  }
  return out;
}

TEST(SymbolicDebugger, UpRecallsTheLastLineAndTheHistoryOutlivesTheRun) {
  DemoBoard b;
  ASSERT_TRUE(b.start());
  b.vok->type("md start\r");
  ASSERT_TRUE(b.wrote_times(kStartLine, 1)) << b.vok->screen_text();
  b.vok->type(kUp);
  ASSERT_TRUE(b.vok->wait_for_text("$md start")) << "Up shows the line again\n"
                                                 << b.vok->screen_text();
  b.vok->type("\r");
  ASSERT_TRUE(b.wrote_times(kStartLine, 2)) << "Enter sent it again\n" << b.vok->screen_text();
  EXPECT_EQ(b.vok->output().find("Illegal Command"), std::string::npos);
  ASSERT_EQ(b.end(), 0);
  EXPECT_EQ(b.folder.read("vok.hst"), "md start\r\n") << "one line, kept once, in DOS form";

  ASSERT_TRUE(b.start()) << "a second run in the same folder";
  b.vok->type(kUp + "\r");
  ASSERT_TRUE(b.wrote_times(kStartLine, 1)) << b.vok->screen_text();
  EXPECT_EQ(b.end(), 0);
}

TEST(SymbolicDebugger, LinesEditedInTheMiddleWhileTheBoardIsBusy) {
  DemoBoard b;
  ASSERT_TRUE(b.start());
  b.vok->type("md 100 3ff\r");  // about four seconds of dump at 9600 baud
  ASSERT_TRUE(b.vok->wait_for_text("0110 <loop+0001>")) << b.vok->screen_text();
  // Typed while the dump goes on: an insert, a Delete and a 0x7F, each in the middle.
  b.vok->type("md tart" + times(4, kLeft) + "s\r");
  b.vok->type("md stXart" + kHome + times(5, kRight) + kDel + "\r");
  b.vok->type("md sttart" + times(4, kLeft) + "\x7f\r");
  ASSERT_TRUE(b.wrote_times(kStartLine, 4, 20000)) << b.vok->screen_text();
  EXPECT_TRUE(b.vok->wait_for_text("03F0 ")) << "the whole dump came first";
  EXPECT_EQ(b.vok->output().find("03F0 <"), std::string::npos) << "far past ONEHALF's 4 bytes";
  EXPECT_EQ(b.vok->output().find("Symbol ("), std::string::npos) << "no line went out wrong";
  EXPECT_EQ(b.end(), 0);
  EXPECT_EQ(b.folder.read("vok.hst"), "md 100 3ff\r\nmd start\r\n");
}

TEST(SymbolicDebugger, SymbolsBesideTheBoardsAddressesOnTheScreenOnly) {
  DemoBoard b("Data File for VOK - Zavex, Inc.\r\nbreak,loop,010f,1\r\n");
  ASSERT_TRUE(b.start_tapped());
  b.vok->type("br\r");
  ASSERT_TRUE(b.vok->wait_for_text("Break Point Table"));
  b.vok->type("\x1bOP");  // F1: the table goes to the board
  ASSERT_TRUE(b.vok->wait_for_text("BR 010F", 10000)) << b.vok->screen_text();
  // The board's prompt after the table, and its prompt for the line end vok sends once
  // the table is in: vok has nothing more to send for F1.
  ASSERT_TRUE(b.vok->wait_until([&] {
    return prompts_after(b.tap->from_board(), "BR 010F", '>', 2);
  })) << ::testing::PrintToString(b.tap->from_board());

  size_t sent = b.tap->to_board().size();
  b.vok->type("g start\r");
  ASSERT_TRUE(b.vok->wait_for_text("PC=010F <loop> A=3F X=00 SP=00FF CC=EA", 10000))
      << b.vok->screen_text();
  const std::string go = "g 0100\r\n\r\n";
  b.vok->wait_until([&] { return b.tap->to_board().size() >= sent + go.size(); });
  EXPECT_EQ(b.tap->to_board().substr(sent), go) << "the line carries no symbol";
  EXPECT_EQ(b.vok->output().find("PC=010F A=3F"), std::string::npos);

  b.vok->type("asm start+b\r");
  ASSERT_TRUE(b.vok->wait_for_text("010B <copy+0008> 26 F6     BNE $0103 <copy> $", 10000))
      << b.vok->screen_text();
  b.vok->type("\r");
  ASSERT_TRUE(b.vok->wait_for_text("010D <copy+000A> 3F 88     CLR $88 <count> $", 10000))
      << b.vok->screen_text();
  b.vok->type(".");
  EXPECT_TRUE(b.vok->wait_until([&] {
    return b.tap->to_board().find("asm 010B\r\n\r.\r\n") != std::string::npos;
  })) << "the dialogue's keys went as typed";

  b.vok->type("sym off\r");
  ASSERT_TRUE(b.vok->wait_for_text("sym off = off"));
  // The dialogue is over once the board has answered the '.' and the two line ends vok
  // sends after it, each with a prompt.
  ASSERT_TRUE(b.vok->wait_until([&] {
    return prompts_after(b.tap->from_board(), "CLR $88 >", '>', 3);
  })) << ::testing::PrintToString(b.tap->from_board());
  size_t board_from = b.tap->from_board().size();
  size_t shown_from = b.vok->output().size();
  sent = b.tap->to_board().size();
  b.vok->type("g start\r");
  ASSERT_TRUE(b.vok->wait_for_text("PC=010F A=3F X=00 SP=00FF CC=EA", 10000))
      << b.vok->screen_text();
  b.vok->wait_until([&] { return b.tap->to_board().size() >= sent + go.size(); });
  EXPECT_EQ(b.tap->to_board().substr(sent), go);
  // Once vok has shown all that the board sent, the screen holds the board's answer.
  b.vok->wait_until([&] {
    return as_shown(b.vok->output().substr(shown_from))
               .find(as_shown(b.tap->from_board().substr(board_from))) != std::string::npos;
  });
  const std::string answer = as_shown(b.tap->from_board().substr(board_from));
  ASSERT_NE(answer.find("BREAKPOINT"), std::string::npos) << answer;
  EXPECT_NE(as_shown(b.vok->output().substr(shown_from)).find(answer), std::string::npos)
      << "with sym off the board's answer stands on the screen byte for byte";
  EXPECT_EQ(b.end(), 0);
}

}  // namespace
