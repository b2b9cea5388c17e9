// Keys typed while the simulated board, paced at 9600 baud, is still busy: the break
// key stops what it stops and takes no other key with it, and Backspace is the board's.
#include <string>

#include "e2e/fault_session.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/help_lines.h"
#include "support/mode_steps.h"
#include "support/monitor_session.h"
#include "support/temp_folder.h"

namespace {

// True when what vok wrote from `from` on holds the help screen's last line and, after
// it, the board's native prompt: its answer to the line end that opens the mode.
bool native_prompt_after_help(VokSession& vok, size_t from) {
  size_t help = vok.output().find(kHelpScreenLastLine, from);
  return help != std::string::npos && vok.output().find('>', help) != std::string::npos;
}

struct KeysOnABusyBoard {
  KeysOnABusyBoard() {
    folder.write("t.sym", "START 0100\n");
    options = options_on_port(folder.path(), board.link());
  }
  // vok on the board, in symbolic mode, with the board's first prompt shown.
  ::testing::AssertionResult start() {
    if (!board.ready()) return ::testing::AssertionFailure() << "evmsim did not start";
    vok = std::make_unique<VokSession>(options);
    return reach_symbolic_mode(*vok);
  }
  // CNTL_N, and the native help screen with the board's prompt after it.
  ::testing::AssertionResult enter_native() {
    const size_t from = vok->output().size();
    vok->type("\x0e");
    if (!vok->wait_for_text(kNativeModeHelpLine))
      return ::testing::AssertionFailure() << "no native help\n" << vok->screen_text();
    if (!vok->wait_until([&] { return native_prompt_after_help(*vok, from); }))
      return ::testing::AssertionFailure() << "no prompt after the help\n" << vok->screen_text();
    return ::testing::AssertionSuccess();
  }
  // A dump of 512 bytes: two seconds of line at 9600 baud.
  ::testing::AssertionResult make_busy(const char* command) {
    vok->type(command);
    // The first dump line, with or without its symbol (symbolic or native mode).
    if (vok->wait_until([&] {
          return vok->screen_text().find("0100 00 00") != std::string::npos ||
                 vok->screen_text().find("0100 <start> 00 00") != std::string::npos;
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no dump\n" << vok->screen_text();
  }
  TempFolder folder;
  EvmsimRunner board{folder.path(), {"--baud", "9600"}};
  VokOptions options;
  std::unique_ptr<VokSession> vok;
};

TEST(BusyBoardKeys, NativeBackspaceEditsTheBoardsLineWhileItIsStillDumping) {
  KeysOnABusyBoard b;
  ASSERT_TRUE(b.start());
  ASSERT_TRUE(b.enter_native());
  for (const char* erase : {"\x7f", "\x08"}) {
    ASSERT_TRUE(b.make_busy("md 100 2ff\r"));
    // Typed during the dump: the board takes the keys after it and echoes them.
    b.vok->type(std::string("md 89") + erase + "0\r");
    ASSERT_TRUE(b.vok->wait_for_text("0080 ", 15000)) << b.vok->screen_text();
    EXPECT_NE(b.vok->screen_text().find("md 80"), std::string::npos) << b.vok->screen_text();
    EXPECT_EQ(b.vok->screen_text().find("0890"), std::string::npos) << "the board got md 890";
    // The dump of $80 ends with the board's prompt: nothing of this round is still coming.
    ASSERT_TRUE(b.vok->wait_until([&] {
      const std::string& out = b.vok->output();
      size_t line = out.rfind("0080 ");
      return line != std::string::npos && out.find('>', line) != std::string::npos;
    })) << b.vok->screen_text();
    const size_t from = b.vok->output().size();
    b.vok->type("\x1b");  // a fresh screen for the next round
    ASSERT_TRUE(b.vok->wait_for_text(kNativeModeHelpLine));
    ASSERT_TRUE(b.vok->wait_until([&] { return native_prompt_after_help(*b.vok, from); }))
        << "the board's prompt after the help screen\n"
        << b.vok->screen_text();
  }
}

TEST(BusyBoardKeys, CtrlCWhileTheBoardIsBusyTakesNoOtherKey) {
  KeysOnABusyBoard b;
  ASSERT_TRUE(b.start());
  // Symbolic mode: the break sends CR LF, the keys around it make one line.
  ASSERT_TRUE(b.make_busy("md 100 2ff\r"));
  b.vok->type(
      "toh 1\x03"
      "6\r");
  EXPECT_TRUE(b.vok->wait_for_text("toh 16 = 0000:0010", 15000)) << b.vok->screen_text();
  // Native mode: every key but the break reaches the board, in order.
  ASSERT_TRUE(b.enter_native());
  ASSERT_TRUE(b.make_busy("md 100 2ff\r"));
  b.vok->type(
      "ab\x03"
      "cd");
  EXPECT_TRUE(b.vok->wait_for_text(">abcd", 15000)) << b.vok->screen_text();
}

// A valid S1 record of 16 bytes at $0200.
std::string srecord_lines(int count) {
  std::string file;
  for (int i = 0; i < count; ++i) file += "S1130200000102030405060708090A0B0C0D0E0F72\n";
  return file;
}

TEST(BusyBoardKeys, CtrlCStopsADownloadAndTheKeysBeforeItAreKept) {
  KeysOnABusyBoard b;
  b.folder.write("t.mot", srecord_lines(20000));  // some fifteen minutes of line
  ASSERT_TRUE(b.start());
  b.vok->type("\x14");
  ASSERT_TRUE(b.vok->wait_until([&] { return b.vok->output().find("S113") != std::string::npos; }))
      << "the board echoes the records";
  size_t from = b.vok->output().size();
  b.vok->type("ab\x03");
  // The download ends within what was already handed to the device, and the line
  // editor then takes the keys typed before the break.
  EXPECT_TRUE(b.vok->wait_until(
      [&] { return b.vok->output().find("ab", from) != std::string::npos; }, 10000))
      << b.vok->screen_text();
  EXPECT_TRUE(fault::answers(*b.vok, "\r", "Illegal Command (ab)."));
}

}  // namespace
