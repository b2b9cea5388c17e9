#include "symbolic/symbolic_mode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/keys.h"
#include "platform/break_signal.h"
#include "platform/seams.h"
#include "support/fake_seams.h"
#include "support/help_lines.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/text_count.h"
#include "symbolic/line_editor.h"
#include "symbolic/symbolic_run.h"
#include "symbolic/test_symbols.h"
#include "symbols/symbol_file.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"
#include "terminal/native_loop.h"

namespace {

const std::string kErase = "\x1b[1D \x1b[1D";

struct SymbolicModeTest : ::testing::Test {
  FakeSeams fakes;
  TestSymbols symbols{{{"start", "0100"}}};
};

struct EditCase {
  std::string keys;
  std::string line;  // what command_line holds afterwards
  std::string echo;  // what the editor showed
  const char* why;
};

TEST_F(SymbolicModeTest, LineEditorTakesOnlyItsCharacters) {
  const EditCase cases[] = {
      {"Az09", "Az09", "Az09", "letters and digits"},
      {" #$%+-./;_", " #$%+-./;_", " #$%+-./;_", "the ten other characters"},
      {"*,:=?!\"&'()<>@[]^`{|}~\\", "", "", "every other printable character is dropped"},
      {"\t\x01\x18\x7e\x80\xff", "", "", "controls, CNTL_X and bytes above 0x7F are dropped"},
      {std::string("a\0b", 3), "ab", "ab", "a 0 is no line character"},
  };
  for (const EditCase& c : cases) {
    start_new_line();
    fakes.console.clear();
    for (unsigned char key : c.keys) accept_line_char(key);
    EXPECT_EQ(std::string(command_line, line_cursor), c.line) << c.why;
    EXPECT_EQ(fakes.console.text(), c.echo) << c.why;
  }
}

TEST_F(SymbolicModeTest, AFullLineRefusesMoreWithABell) {
  for (int i = 0; i < kCommandLineLength; ++i) accept_line_char('a');
  fakes.console.clear();
  accept_line_char('b');
  accept_line_char('*');  // dropped silently, as always
  EXPECT_EQ(line_cursor, kCommandLineLength);
  EXPECT_EQ(fakes.console.text(), "\x07");
  EXPECT_EQ(command_line[kCommandLineLength - 1], 'a');
}

TEST_F(SymbolicModeTest, ALineWhoseWordOrRestWouldBeCutIsRefused) {
  const std::string kRefused =
      "\nLine too long: the command word and the rest may have at most 127 characters each.";
  const std::string rest_of_127 = "1." + std::string(125, '0');
  const struct {
    std::string line;
    std::string evm;
    std::string after_echo;
    const char* why;
  } cases[] = {
      {std::string(128, 'q'), "\r\n", kRefused, "a word of 128 characters"},
      {"dfto 1.5" + std::string(120, '0') + " 1234", "\r\n", kRefused,
       "a cut rest would store at $0123"},
      {"df " + rest_of_127 + "0", "\r\n", kRefused, "a rest of 128 characters"},
      {"df " + rest_of_127, "\r\n", "\nIEEE Hex value = 3f800000.", "127 characters fit"},
  };
  for (const auto& c : cases) {
    FakeSeams local;
    TestSymbols table{{{"start", "0100"}}};
    SymbolicRun run = run_symbolic(local, c.line + "\r");
    EXPECT_EQ(run.evm, c.evm) << c.why;
    EXPECT_EQ(run.screen, c.line + c.after_echo) << c.why;
  }
}

TEST_F(SymbolicModeTest, DeleteErasesTheLastCharacter) {
  const struct {
    std::string keys;
    std::string evm;
    std::string screen;
    const char* why;
  } cases[] = {
      {"g 12\x7f"
       "3\r",
       "g 0013\r\n\r\n", "g 12" + kErase + "3        ", "one character back"},
      {"\x7f\x7fg 5\r", "g 0005\r\n\r\n", "g 5        ",
       "at the start of the line nothing happens"},
      {"ab\x7f\x7f\x7fg 6\r", "g 0006\r\n\r\n", "ab" + kErase + kErase + "g 6        ",
       "never before the start"},
  };
  for (const auto& c : cases) {
    FakeSeams local;
    TestSymbols table{{{"start", "0100"}}};
    SymbolicRun run = run_symbolic(local, c.keys);
    EXPECT_FALSE(run.ran_out_of_keys) << c.why;
    EXPECT_EQ(run.evm, c.evm) << c.why;
    EXPECT_EQ(run.screen, c.screen) << c.why;
  }
}

TEST_F(SymbolicModeTest, EntryStartsAnEmptyLineAndKeepsTheSymbols) {
  std::strcpy(command_line, "junk");
  line_cursor = 4;
  SymbolicRun run = run_symbolic(fakes, "g start\r");
  EXPECT_EQ(run.evm, "g 0100\r\n\r\n");
  EXPECT_EQ(fakes.runner.calls.size(), 0u);
}

TEST(SymbolicModeEntryTest, WithoutSymbolsItLoadsThemOrShowsTheMissingFile) {
  FakeSeams fakes;
  symbols_discard();
  std::strcpy(symbol_file_name, "/nonexistent/t.sym");
  // A key for the failure screen, a line, a key for its no-symbols screen.
  fakes.keys.type(" g 9\r ");
  fakes.keys.push(CNTL_X);
  enter_symbolic_mode();
  EXPECT_FALSE(termination_requested()) << "every key was used as meant";
  const std::string& text = fakes.console.text();
  size_t failure = text.find("Symbol File (/nonexistent/t.sym) not found.");
  ASSERT_NE(failure, std::string::npos);
  EXPECT_NE(text.find(kHelpScreenEnd, failure), std::string::npos) << "help comes after it";
  EXPECT_NE(text.find("Symbol Tree has no members.", failure), std::string::npos);
  EXPECT_EQ(evm_received(fakes), "\r\r\ng 0009\r\n\r\n") << "a plain number still works";
}

TEST_F(SymbolicModeTest, EntryShowsHelpAndOpensTheLink) {
  run_symbolic(fakes, "");
  EXPECT_EQ(fakes.opens, 1);
  EXPECT_EQ(evm_received(fakes), "\r\r\n");
  EXPECT_NE(fakes.console.text().find(kSymbolicModeHelpLine), std::string::npos);
}

TEST_F(SymbolicModeTest, CntlXEndsAtOnce) {
  fakes.keys.push(CNTL_X);
  fakes.keys.type("g 1\r");
  enter_symbolic_mode();
  EXPECT_EQ(native_requested, 0);
  EXPECT_EQ(fakes.keys.left(), 4u) << "nothing after CNTL_X was read";
  EXPECT_EQ(evm_received(fakes), "\r\r\n");
}

TEST_F(SymbolicModeTest, CntlXFromTheEvmEnds) {
  fakes.responder = [](FakeSerialDevice& device, uint8_t byte) {
    if (byte == LF) device.deliver("\x18");
  };
  enter_symbolic_mode();
  EXPECT_EQ(native_requested, 0);
  EXPECT_FALSE(termination_requested()) << "it ended on the byte, not on the fake's time limit";
}

TEST_F(SymbolicModeTest, AKeyInTheSamePassOutweighsAReceivedCntlX) {
  fakes.responder = [](FakeSerialDevice& device, uint8_t byte) {
    if (byte == LF) device.deliver("\x18");
  };
  fakes.keys.type("g 7\r");
  fakes.keys.push(CNTL_X);
  enter_symbolic_mode();
  EXPECT_EQ(fakes.keys.left(), 0u);
  EXPECT_NE(evm_received(fakes).find("g 0007"), std::string::npos);
}

TEST_F(SymbolicModeTest, ATerminationRequestEndsItAsCntlXDoes) {
  request_termination();
  fakes.keys.type("g 1\r");
  enter_symbolic_mode();
  EXPECT_EQ(native_requested, 0);
  EXPECT_EQ(fakes.keys.left(), 4u);
}

TEST_F(SymbolicModeTest, IdleWaitsInsteadOfSpinning) {
  int64_t before = fakes.clock.now_ms();
  enter_symbolic_mode();  // no keys, no bytes: only the fake's idle limit ends it
  EXPECT_TRUE(termination_requested());
  EXPECT_EQ(native_requested, 0);
  EXPECT_GT(fakes.clock.now_ms() - before, 60'000);
}

TEST_F(SymbolicModeTest, BreakSendsCrLf) {
  break_pending = 1;
  run_symbolic(fakes, "");
  EXPECT_EQ(evm_received(fakes), "\r\r\n\r\n");
  EXPECT_EQ(break_pending, 0);
}

TEST_F(SymbolicModeTest, EscRedrawsHelpAndSendsCrLf) {
  SymbolicRun run = run_symbolic(fakes, "\x1b");
  EXPECT_EQ(run.evm, "\r\n");
  EXPECT_EQ(count_of(fakes.console.text(), kHelpScreenEnd), 2);
}

TEST_F(SymbolicModeTest, CntlNGoesToNativeModeAndBack) {
  fakes.keys.push(CNTL_N);
  enter_symbolic_mode();
  ASSERT_EQ(native_requested, 1);
  // In native mode: CNTL_N enters symbolic mode again, whose CNTL_X ends everything.
  fakes.keys.type("a");
  fakes.keys.push(CNTL_N);
  fakes.keys.type("g 2\r");
  fakes.keys.push(CNTL_X);
  native_loop();
  EXPECT_EQ(native_requested, 0);
  EXPECT_EQ(fakes.keys.left(), 0u);
  const std::string& text = fakes.console.text();
  size_t native_help = text.find("`symbolic' mode.");
  ASSERT_NE(native_help, std::string::npos) << "native mode's help names symbolic mode";
  EXPECT_NE(text.find("`native' mode.", native_help), std::string::npos)
      << "symbolic mode's help came back after it";
  EXPECT_EQ(evm_received(fakes), "\r\r\n\r\na\r\ng 0002\r\n\r\n");
}

TEST_F(SymbolicModeTest, CntlDRunsTheShellAndReopensTheLinkWithTheSymbolsReloaded) {
  TempFolder folder;
  std::strcpy(symbol_file_name, folder.file("t.sym").c_str());
  fakes.runner.during = [&] { folder.write("t.sym", "LOOP 01a4\n"); };
  SymbolicRun run = run_symbolic(fakes, "\x04g loop+1\r");
  ASSERT_EQ(fakes.runner.calls.size(), 1u);
  EXPECT_FALSE(fakes.runner.calls[0].link_was_open);
  EXPECT_TRUE(fakes.runner.calls[0].arguments.empty());
  EXPECT_EQ(fakes.opens, 2);
  EXPECT_EQ(evm_received(fakes), "\r\r\ng 01A5\r\n\r\n")
      << "the reopened link's CR, CR LF, then a line that uses the new symbols";
  EXPECT_EQ(count_of(fakes.console.text(), kHelpScreenEnd), 2) << "help redrawn after the shell";
}

struct ViewerCase {
  int key;
  std::string browse_name;
  std::string argument;
  const char* why;
};

TEST_F(SymbolicModeTest, CntlBAndCntlHRunTheViewerOnTheRightFile) {
  const ViewerCase cases[] = {
      {CNTL_B, "t.sym", "t.sym", "CNTL_B: the browse file"},
      {CNTL_B, "a b;touch x", "a b;touch x", "a name with blanks and ';' is one argument"},
      {CNTL_H, "t.sym", "vok.doc", "CNTL_H (8): the documentation"},
  };
  for (const ViewerCase& c : cases) {
    FakeSeams local;
    TestSymbols table{{{"start", "0100"}}};
    std::strcpy(browse_file_name, c.browse_name.c_str());
    local.keys.push(c.key);
    local.keys.push(CNTL_X);
    enter_symbolic_mode();
    ASSERT_EQ(local.runner.calls.size(), 1u) << c.why;
    EXPECT_EQ(local.runner.calls[0].arguments, std::vector<std::string>{c.argument}) << c.why;
    EXPECT_FALSE(local.runner.calls[0].link_was_open) << c.why;
    EXPECT_EQ(local.opens, 2) << c.why;
    EXPECT_EQ(evm_received(local), "\r\r\n") << c.why;
    EXPECT_EQ(count_of(local.console.text(), kHelpScreenEnd), 1) << "no redraw: " << c.why;
  }
}

TEST_F(SymbolicModeTest, WithNoViewerTheySaySoUntilAKeyAndReopenTheLink) {
  for (int key : {CNTL_B, CNTL_H}) {
    FakeSeams local;
    ScopedEnvironment viewer("VOK_BROWSE", "no-viewer -R");
    TestSymbols table{{{"start", "0100"}}};
    local.runner.result = {false, ENOENT, 0};
    local.keys.push(key);
    local.keys.type(" g 3\r");  // a key for the message, then a command
    local.keys.push(CNTL_X);
    enter_symbolic_mode();
    EXPECT_EQ(local.opens, 2);
    EXPECT_EQ(evm_received(local), "\r\r\ng 0003\r\n\r\n");
    EXPECT_EQ(after_help_screen(local.console.text()),
              "\x1b[2J\x1b[4;4H\x1b[12;12HCan't run the viewer (no-viewer):\x1b[13;12HNo such file "
              "or directory.\n\nStrike any key when ready\ng 3        ");
  }
}

}  // namespace

// The whole loop on the fake clock: a network board that another client has refuses
// each connection; vok says so once and tries again 1, 2, 4, 8, 16 and 16 s apart, the
// waits between the tries being the loop's own idle waits. Once the board is free and its
// prompt comes, the link is back and tried no more.
std::vector<int64_t> open_times;
SerialPortOpener timed_opener_next = nullptr;
std::unique_ptr<SerialDevice> timed_opener(int port, int* code, char* name, size_t size) {
  open_times.push_back(seams().clock->now_ms());
  if (open_times.size() == 8) FakeSeams::active->board_in_use = false;
  return timed_opener_next(port, code, name, size);
}

TEST_F(SymbolicModeTest, ABoardInUseIsTriedAtDoublingIntervalsThroughTheWholeLoopTillItsPrompt) {
  open_times.clear();
  timed_opener_next = seams().open_port;
  seams().open_port = timed_opener;
  fakes.board_in_use = true;
  fakes.responder = [](FakeSerialDevice& device, uint8_t byte) {
    if (byte == CR && !device.board_in_use()) device.deliver("\r\n>");
  };
  SymbolicRun run = run_symbolic(fakes, "", false);
  EXPECT_TRUE(run.ran_out_of_keys) << "ended on the fakes' idle limit";
  ASSERT_EQ(open_times.size(), 8u) << "the opening, six refused tries, the free board";
  const int64_t gaps[] = {1000, 2000, 4000, 8000, 16000, 16000, 16000};
  // Each gap runs from the pass that saw the refusal: a fake millisecond or so after
  // the try.
  for (size_t i = 1; i < open_times.size(); ++i) {
    EXPECT_GE(open_times[i] - open_times[i - 1], gaps[i - 1]) << "try " << i;
    EXPECT_LE(open_times[i] - open_times[i - 1], gaps[i - 1] + 5) << "try " << i;
  }
  const std::string& text = fakes.console.text();
  EXPECT_EQ(
      count_of(text, "\n*** /dev/fake1 is in use by another connection; retrying less often.\n"), 1)
      << "said once, no line per refusal";
  EXPECT_EQ(count_of(text, "\n*** Link to /dev/fake1 is back.\n"), 1) << text;
}
