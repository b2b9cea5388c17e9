// Keys typed while vok waits on the simulated board at 9600 baud, and commands typed
// while the board is still sending: nothing typed is lost, and a command that reads the
// board's reply reads its own.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/mode_steps.h"
#include "support/srecords.h"
#include "support/temp_folder.h"

namespace {

constexpr char kOneAndAHalf[] = "Decimal value of  IEEE hex (3fc00000) = 1.500000.";

// Memory from $0100 to $02FF holds bytes that are no IEEE 1.5 anywhere but at VALUE
// ($0129), so a dump read in the wrong place shows another value.
std::string board_memory() {
  std::vector<uint8_t> bytes(0x200);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x11 + i * 7);
  const uint8_t one_and_a_half[] = {0x3F, 0xC0, 0x00, 0x00};
  for (int i = 0; i < 4; ++i) bytes[0x29 + i] = one_and_a_half[i];
  return srecord_file(0x100, bytes);
}

struct BusyBoard {
  BusyBoard(const std::string& settings = "") : board(prepare(settings), board_options()) {}
  const std::string& prepare(const std::string& settings) {
    folder.write("board.mot", board_memory());
    folder.write("t.sym", "VALUE 0129\r\nFAR 2000\r\n");
    if (!settings.empty()) folder.write("vok.prf", settings);
    return folder.path();
  }
  std::vector<std::string> board_options() {
    return {"--baud", "9600", "--load", folder.file("board.mot")};
  }
  bool start() {
    if (!board.ready()) return false;
    vok = std::make_unique<VokSession>(options_on_port(folder.path(), board.link()));
    // The help screen, then the board's prompts that answer the mode's opening.
    return static_cast<bool>(reach_symbolic_mode(*vok));
  }
  // Waits until vok has written text (it may have scrolled off the screen since).
  bool wrote(const std::string& text, int timeout_ms) {
    return vok->wait_until([&] { return at(text) != std::string::npos; }, timeout_ms);
  }
  // Where text first stands in everything vok wrote, or npos.
  size_t at(const std::string& text, size_t from = 0) { return vok->output().find(text, from); }
  TempFolder folder;
  EvmsimRunner board;
  std::unique_ptr<VokSession> vok;
};

TEST(BusyBoard, KeysTypedWhileFdatWaitsAreHandledAfterIt) {
  BusyBoard b;
  ASSERT_TRUE(b.start()) << (b.vok ? b.vok->screen_text() : "no board");
  b.vok->type("fdat value\rtod ff\r");
  ASSERT_TRUE(b.vok->wait_for_text("tod ff = 255", 10000)) << b.vok->screen_text();
  EXPECT_NE(b.at(kOneAndAHalf), std::string::npos) << b.vok->screen_text();
  EXPECT_LT(b.at(kOneAndAHalf), b.at("tod ff = 255"));
  b.vok->type("\x18");
  EXPECT_EQ(b.vok->wait_exit(), 0);
}

TEST(BusyBoard, FdatTypedWhileADumpRunsShowsTheDumpAndReadsItsOwnReply) {
  BusyBoard b;
  ASSERT_TRUE(b.start()) << (b.vok ? b.vok->screen_text() : "no board");
  b.vok->type("md 100 2ff\r");
  ASSERT_TRUE(b.vok->wait_for_text("0110 ", 5000)) << "the board is busy with the dump";
  b.vok->type("fdat value\rffdat value\r");
  ASSERT_TRUE(b.vok->wait_for_text("FUNCTION hex", 15000)) << b.vok->screen_text();
  size_t last_dump_line = b.at("\n02F0 ");
  ASSERT_NE(last_dump_line, std::string::npos) << "the whole dump is shown";
  EXPECT_GT(b.at(kOneAndAHalf), last_dump_line) << b.vok->output();
  EXPECT_NE(b.at("Decimal value of FUNCTION hex (3fc00000 ", last_dump_line), std::string::npos)
      << b.vok->screen_text();
  b.vok->type("\x18");
  EXPECT_EQ(b.vok->wait_exit(), 0);
}

TEST(BusyBoard, DftoTypedWhileADumpRunsWritesWhereItSays) {
  BusyBoard b;
  ASSERT_TRUE(b.start()) << (b.vok ? b.vok->screen_text() : "no board");
  b.vok->type("md 100 2ff\r");
  ASSERT_TRUE(b.vok->wait_for_text("0110 ", 5000));
  // dfto counts the board's prompts: one left over from the dump must not be counted.
  b.vok->type("dfto -2.5 value\rfdat value\r");
  ASSERT_TRUE(b.vok->wait_for_text("IEEE hex (c0200000) = -2.500000.", 20000))
      << b.vok->screen_text();
  b.vok->type("\x18");
  EXPECT_EQ(b.vok->wait_exit(), 0);
}

TEST(BusyBoard, KeysTypedWhileTheBreakpointsAreSentAreHandledAfter) {
  BusyBoard b("Data File for VOK - Zavex, Inc.\r\nbreak,value,0129,1\r\nbreak,far,2000,1\r\n");
  ASSERT_TRUE(b.start()) << (b.vok ? b.vok->screen_text() : "no board");
  b.vok->type("br\r");
  ASSERT_TRUE(b.vok->wait_for_text("Break Point Table"));
  b.vok->type("\x1bOPtod ff\r");  // F1, then the next command at once
  ASSERT_TRUE(b.vok->wait_for_text("tod ff = 255", 10000)) << b.vok->screen_text();
  ASSERT_TRUE(b.vok->wait_for_text("BR 0129 2000", 10000)) << b.vok->screen_text();
  b.vok->type("\x18");
  EXPECT_EQ(b.vok->wait_exit(), 0);
}

TEST(BusyBoard, ABoardThatKeepsSendingIsLeftAfterFiveSecondsWithAMessage) {
  BusyBoard b;
  ASSERT_TRUE(b.start()) << (b.vok ? b.vok->screen_text() : "no board");
  b.vok->type("md 0 ffff\r");
  ASSERT_TRUE(b.vok->wait_for_text("0010 ", 5000));
  b.vok->type("fdat value\rtod ff\r");
  ASSERT_TRUE(b.vok->wait_for_text("The EVM is still sending: the command was not sent.", 8000))
      << b.vok->screen_text();
  b.vok->type(" ");
  ASSERT_TRUE(b.wrote("tod ff = 255", 5000)) << b.vok->screen_text();
  EXPECT_EQ(b.at(kOneAndAHalf), std::string::npos);
  b.vok->type("\x18");
  EXPECT_EQ(b.vok->wait_exit(), 0);
}

TEST(BusyBoard, ALineTooLongForTheDispatcherIsRefusedAndSendsNothing) {
  BusyBoard b;
  ASSERT_TRUE(b.start()) << (b.vok ? b.vok->screen_text() : "no board");
  const std::string kRefused = "Line too long: the command word and the rest may have at most";
  // Cut to 127 characters the rest would end in "0 123": 1.5 stored at $0123.
  b.vok->type("dfto 1.5" + std::string(120, '0') + " 1234\r");
  ASSERT_TRUE(b.wrote(kRefused, 5000)) << b.vok->screen_text();
  b.vok->type("df 0." + std::string(200, '0') + "1\r");
  ASSERT_TRUE(b.vok->wait_until(
      [&] { return b.at(kRefused, b.at(kRefused) + 1) != std::string::npos; }, 5000))
      << b.vok->screen_text();
  EXPECT_EQ(b.at("IEEE Hex value"), std::string::npos) << "nothing was converted";
  b.vok->type("fdat 123\r");
  ASSERT_TRUE(b.vok->wait_for_text("IEEE hex (060d141b)", 5000))
      << "$0123 holds what it held: " << b.vok->screen_text();
  b.vok->type("\x18");
  EXPECT_EQ(b.vok->wait_exit(), 0);
}

}  // namespace
