// The real program in native mode, driven as a user and an EVM would.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/mode_steps.h"
#include "support/temp_folder.h"

namespace {

// Strikes the key that the missing-symbol-file screen of a fresh folder waits for.
void pass_symbol_screen(VokSession& vok) {
  if (vok.wait_for_text(kStrikeAnyKey, 3000)) vok.type(" ");
}

TEST(NativeTerminal, HelpScreenIsLaidOutRowByRow) {
  VokSession vok;
  ASSERT_TRUE(reach_native_mode(vok));
  ASSERT_TRUE(vok.wait_for_text("Comm Port is"));
  struct Row {
    int row;
    int column;
    std::string text;
  };
  const Row rows[] = {
      {1, 20, "Zavex, Inc."},
      {3, 20, "  Motorola Evaluation Module Interface"},
      {4, 4, "|" + std::string(70, '-') + "|"},
      {6, 11, "  CNTL_X Exits This Program."},
      {8, 11, "  CNTL_F Change the File Names Form."},
      {10, 11, "  CNTL_T Downloads the File (t.mot)."},
      {12, 11, "  CNTL_D Calls DOS -- Type Exit to Return."},
      {14, 11, "  CNTL_B Browses the File (t.sym) - (ESC exits browse)."},
      {16, 11, "  CNTL_N switches PC to `symbolic' mode."},
      {18, 11, "  CNTL_H browses the documentation file, VOK.DOC."},
      {20, 11, "  ESC Shows you this Screen."},
      // COM1 is the test's pseudo-terminal, so the line names it.
      {22, 11, "  Comm Port is " + vok.evm().slave_path() + ":  If you want a different port,"},
      {23, 11, "  exit and enter 1 or 2 as an argument after typing VOK."},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(vok.screen_at(r.row, r.column, static_cast<int>(r.text.size())), r.text)
        << "row " << r.row;
    EXPECT_EQ(vok.screen_at(r.row, 1, r.column - 1), std::string(r.column - 1, ' '))
        << "row " << r.row << " starts at column " << r.column;
  }
  EXPECT_EQ(vok.screen_row(2), "");
  EXPECT_EQ(vok.screen_row(5), "");
}

TEST(NativeTerminal, OpeningTheLinkSendsCrThenCrLf) {
  VokSession vok;
  pass_symbol_screen(vok);
  ASSERT_TRUE(vok.wait_for_evm("\r\r\n"));
  EXPECT_EQ(vok.evm_received().substr(0, 3), "\r\r\n");
}

TEST(NativeTerminal, BadPortArgumentEndsWithStatusOneAndTerminalUntouched) {
  for (const char* argument : {"3", "0", "-1", "12"}) {
    VokOptions options;
    options.arguments = {argument};
    VokSession vok(options);
    EXPECT_EQ(vok.wait_exit(), 1) << argument;
    EXPECT_TRUE(vok.read_all_written());
    EXPECT_NE(vok.output().find("Com Line must be 1 or 2."), std::string::npos) << argument;
    EXPECT_TRUE(same_terminal_mode(vok.terminal_mode(), vok.initial_mode())) << argument;
    EXPECT_EQ(vok.evm_received(), "") << argument;
  }
}

TEST(NativeTerminal, PortArgumentChoosesTheComPort) {
  struct Case {
    std::string argument;
    std::string port;
  };
  // ("x", a word that names no device, is no COM1 now: see the port's failures.)
  const Case cases[] = {{"1", "COM1"}, {"2", "COM2"}, {"2x", "COM2"}, {" 2", "COM2"}};
  for (const Case& c : cases) {
    VokOptions options;
    options.arguments = {c.argument};
    options.evm_port = false;
    PseudoTerminal evm;
    evm.hold_slave_raw();
    options.environment["VOK_COM1"] = c.port == "COM1" ? evm.slave_path() : "/dev/vok-missing";
    options.environment["VOK_COM2"] = c.port == "COM2" ? evm.slave_path() : "/dev/vok-missing";
    VokSession vok(options);
    ASSERT_TRUE(reach_native_mode(vok));
    // The port opened is the one whose device is there; the help screen names it.
    ASSERT_TRUE(vok.wait_for_text("Comm Port is " + evm.slave_path() + ":")) << c.argument << "\n"
                                                                             << vok.screen_text();
    vok.type("\x18");
    EXPECT_EQ(vok.wait_exit(), 0) << c.argument;
  }
}

// The board keeps the line, so the board erases: the screen changes only by its echo.
TEST(NativeTerminal, BackspaceGoesToTheEvmAsEightAndErasesNothingItself) {
  for (const char* key : {"\x7f", "\x08"}) {
    VokSession vok;
    ASSERT_TRUE(reach_native_mode(vok));
    vok.evm_send("abc");
    ASSERT_TRUE(vok.wait_for_text("abc"));
    int row = vok.cursor_row(), column = vok.cursor_column();
    vok.type(key);
    ASSERT_TRUE(vok.wait_for_evm("\x08"));
    EXPECT_EQ(vok.evm_received(), "\x08") << "sent as 8 whichever code the terminal sends";
    // The board saves and restores the cursor, which draws nothing: once vok has passed
    // that on, whatever it made of the key is on the screen.
    const size_t shown = vok.output().size();
    vok.evm_send(
        "\x1b"
        "7"
        "\x1b"
        "8");
    ASSERT_TRUE(vok.wait_until([&] {
      return vok.output().find(
                 "\x1b"
                 "7"
                 "\x1b"
                 "8",
                 shown) != std::string::npos;
    })) << "the board's bytes after the key are shown";
    EXPECT_EQ(vok.screen_at(row, column - 3, 3), "abc") << "nothing erased before the echo";
    EXPECT_EQ(vok.cursor_column(), column);
    vok.evm_send("\b \b");  // the board's echo of the erase
    EXPECT_TRUE(vok.wait_until([&] { return vok.screen_at(row, column - 3, 3) == "ab "; }));
    EXPECT_EQ(vok.cursor_column(), column - 1) << "the board's erase is the only one";
  }
}

TEST(NativeTerminal, KeysReachTheEvm) {
  struct Case {
    std::string keys;
    std::string evm;
    const char* why;
  };
  const Case cases[] = {
      {"md 100\r", "md 100\r", "ordinary keys go as they are, Enter as CR"},
      {"\x1b[A", std::string("\0\x48", 2), "Up arrow: 0 and its scan code"},
      {"\x1bOB", std::string("\0\x50", 2), "Down arrow in application mode"},
      {"\x1b[3~", std::string("\0\x53", 2), "Del"},
      {"\x1bOP", std::string("\0\x3b", 2), "F1"},
      {"\x1b[1;5A", "", "an unknown sequence is swallowed whole"},
      {"\x1c\x1a", "\x1c\x1a", "Ctrl-\\ and Ctrl-Z are ordinary keys"},
  };
  VokSession vok;
  ASSERT_TRUE(reach_native_mode(vok));
  for (const Case& c : cases) {
    vok.clear_evm_received();
    vok.type(c.keys + "q");
    ASSERT_TRUE(vok.wait_for_evm("q")) << c.why;
    EXPECT_EQ(vok.evm_received(), c.evm + "q") << c.why;
  }
}

TEST(NativeTerminal, CtrlCSendsCrLfAndGoesOn) {
  VokSession vok;
  ASSERT_TRUE(reach_native_mode(vok));
  vok.type("\x03");
  ASSERT_TRUE(vok.wait_for_evm("\r\n"));
  EXPECT_EQ(vok.evm_received(), "\r\n");
  EXPECT_TRUE(vok.running());
  vok.type("k");
  EXPECT_TRUE(vok.wait_for_evm("\r\nk"));
}

TEST(NativeTerminal, BytesFromTheEvmReachTheScreen) {
  VokSession vok;
  ASSERT_TRUE(reach_native_mode(vok));
  vok.evm_send("\r\n>hello");
  ASSERT_TRUE(vok.wait_for_text(">hello"));
}

TEST(NativeTerminal, ByteCtrlXFromTheEvmEndsTheProgram) {
  VokSession vok;
  ASSERT_TRUE(reach_native_mode(vok));
  vok.evm_send("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

TEST(NativeTerminal, CtrlXShowsSignOffAndRestoresTheTerminal) {
  VokSession vok;
  ASSERT_TRUE(reach_native_mode(vok));
  vok.type("\x18");
  ASSERT_EQ(vok.wait_exit(), 0);
  EXPECT_TRUE(vok.read_all_written());
  EXPECT_EQ(vok.screen_at(1, 20, 11), "Zavex, Inc.");
  EXPECT_NE(vok.screen_row(16).find("Thank you"), std::string::npos);
  EXPECT_EQ(vok.cursor_row(), 20);
  EXPECT_TRUE(same_terminal_mode(vok.terminal_mode(), vok.initial_mode()));
}

TEST(NativeTerminal, EscRedrawsTheHelpScreenAndSendsCrLf) {
  VokSession vok;
  ASSERT_TRUE(reach_native_mode(vok));
  vok.evm_send("\r\njunk");
  ASSERT_TRUE(vok.wait_for_text("junk"));
  vok.type("\x1b");
  ASSERT_TRUE(vok.wait_until([&] { return vok.screen_text().find("junk") == std::string::npos; }));
  EXPECT_TRUE(vok.wait_for_evm("\r\n"));
  EXPECT_EQ(vok.evm_received(), "\r\n");
}

TEST(NativeTerminal, SignalsEndThroughShutDownOrRestoreTheTerminal) {
  struct Case {
    int signal_number;
    int status;
    bool sign_off;
  };
  const Case cases[] = {{SIGTERM, 0, true}, {SIGHUP, 0, true}, {SIGSEGV, 128 + SIGSEGV, false}};
  for (const Case& c : cases) {
    VokSession vok;
    ASSERT_TRUE(reach_native_mode(vok));
    vok.send_signal(c.signal_number);
    EXPECT_EQ(vok.wait_exit(), c.status) << c.signal_number;
    EXPECT_TRUE(vok.read_all_written());
    EXPECT_TRUE(same_terminal_mode(vok.terminal_mode(), vok.initial_mode())) << c.signal_number;
    EXPECT_EQ(vok.screen_text().find("Thank you") != std::string::npos, c.sign_off)
        << c.signal_number;
  }
}

TEST(NativeTerminal, PortThatCannotBeOpenedEndsWithItsOwnStatus) {
  PseudoTerminal locked;
  locked.hold_slave_raw();
  ASSERT_EQ(flock(locked.held_slave(), LOCK_EX | LOCK_NB), 0);
  TempFolder folder;
  struct Case {
    std::string device;
    int status;
    std::string reason;
  };
  const Case cases[] = {
      {"/dev/vok-no-such-port", 2, "no such device"},
      {"/sys/kernel/uevent_seqnum", 3,
       "permission denied (the device belongs to root, mode 0444, and no group may read and "
       "write it: its owner or root must change that)"},
      {locked.slave_path(), 4, "in use by another program"},
      {"/dev/null", 5, "not a terminal"},
      {folder.path(), 6, "the device could not be set up"},  // a folder opens as nothing
  };
  for (const Case& c : cases) {
    VokOptions options;
    options.evm_port = false;
    options.environment["VOK_COM1"] = c.device;
    VokSession vok(options);
    pass_symbol_screen(vok);
    EXPECT_EQ(vok.wait_exit(), c.status) << c.device;
    EXPECT_TRUE(vok.read_all_written());
    EXPECT_NE(vok.output().find(" Port didn't open, code " + std::to_string(c.status) + "."),
              std::string::npos)
        << vok.output();
    // Both copies of the reason are broken between words to fit the screen.
    const std::string written = as_one_line(vok.output());
    size_t on_screen = written.find(c.device + ": " + c.reason + ".");
    EXPECT_NE(on_screen, std::string::npos) << vok.output();
    // The same reason on standard error, after the terminal has been given back.
    size_t last_line = written.rfind("vok: " + c.device + ": " + c.reason + " ");
    EXPECT_NE(last_line, std::string::npos) << vok.output();
    EXPECT_GT(last_line, on_screen) << vok.output();
    EXPECT_GT(last_line, written.rfind("\x1b[?25h")) << "after the cursor is shown again";
    EXPECT_TRUE(same_terminal_mode(vok.terminal_mode(), vok.initial_mode())) << c.device;
  }
}

}  // namespace
