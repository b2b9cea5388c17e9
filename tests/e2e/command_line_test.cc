// The command line as a shell user meets it first: --help, -h, --version, the manual
// page, and a terminal that is too small.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/tcp_test_listener.h"
#include "support/e2e_harness.h"
#include "support/mode_steps.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace {

// An option that only prints must succeed with no usable board line and leave no trace of
// full-screen work. Both are checked from outside, through the exit status, the bytes written and
// the terminal's flags.
TEST(CommandLine, InformationOptionsPrintAndEndWithoutTouchingTerminalOrPort) {
  struct Case {
    std::string argument;
    std::string expected;
    const char* why;
  };
  const Case cases[] = {
      {"--help", "Usage: vok [OPTIONS] [PORT]", "the usage"},
      {"-h", "Usage: vok [OPTIONS] [PORT]", "the short form"},
      {"--version", "vok " VOK_VERSION "\r\n", "the version from the build"},
  };
  for (const Case& c : cases) {
    VokOptions options;
    options.arguments = {c.argument};
    options.evm_port = false;
    // COM1 is pointed at a device that does not exist, so exit status 0 has to be reached without
    // a working port.
    options.environment["VOK_COM1"] = "/dev/vok-no-such-port";
    VokSession vok(options);
    EXPECT_EQ(vok.wait_exit(), 0) << c.why;
    // This comes after the exit and before the searches: a check that something is absent, like
    // the one for the escape sequence below, only means something on the whole output.
    EXPECT_TRUE(vok.read_all_written());
    EXPECT_NE(vok.output().find(c.expected), std::string::npos) << c.why << "\n" << vok.output();
    EXPECT_EQ(vok.output().find("\x1b["), std::string::npos) << c.why << ": no screen drawn";
    // c_lflag holds the echo and line-editing flags, the ones a program reading single keys has to
    // change.
    EXPECT_EQ(vok.terminal_mode().c_lflag, vok.initial_mode().c_lflag) << c.why;
  }
}

TEST(CommandLine, UsageNamesThePortTheVariablesTheKeysAndTheFiles) {
  VokOptions options;
  options.arguments = {"--help"};
  options.evm_port = false;
  VokSession vok(options);
  ASSERT_EQ(vok.wait_exit(), 0);
  EXPECT_TRUE(vok.read_all_written());
  for (const char* wanted :
       {"1, 2", "VOK_COM1", "VOK_COM2", "tcp:HOST:PORT", "VOK_SHELL", "VOK_BROWSE", "CNTL_X",
        "CNTL_N", "CNTL_T", "ESC", "vok.prf", "vok.doc"}) {
    EXPECT_NE(vok.output().find(wanted), std::string::npos) << wanted;
  }
  // begin is where the current line starts and end is its CR LF. For "ab\r\ncde\r\n" the widths
  // are 2 - 0 = 2 and 7 - 4 = 3, so widest ends as 3. Text after the last CR LF is not measured.
  size_t widest = 0, begin = 0;
  const std::string& text = vok.output();
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", begin)) {
    widest = std::max(widest, end - begin);
    // Stepping over both bytes of the CR LF is what moves the search on; from end itself, find
    // would return the same place for ever.
    begin = end + 2;
  }
  EXPECT_LE(widest, 79u) << "every line fits an 80-column terminal";
}

TEST(CommandLine, AFaultyCommandLineEndsWithStatusTwoBeforeTouchingAnything) {
  struct Case {
    std::vector<std::string> arguments;
    std::string first_line;
    const char* why;
  };
  // The pairs show which fault wins: "-x" is refused although a valid port follows, and "-2" after
  // a device counts as a second PORT, not as an unknown option. The ports 99999 and 0 lie on
  // either side of the range 1 to 65535.
  const Case cases[] = {
      {{"--bogus"}, "vok: unknown option '--bogus'", "an unknown long option"},
      {{"-x", "2"}, "vok: unknown option '-x'", "an unknown short option, whatever follows"},
      {{"--help=now"}, "vok: option '--help' takes no argument", "an argument it does not take"},
      {{"1", "2"}, "vok: only one PORT may be given, and '2' is a second", "a second PORT"},
      {{"/dev/ttyUSB0", "-2"},
       "vok: only one PORT may be given, and '-2' is a second",
       "a second PORT that is a negative number"},
      {{"tcp:h:99999"},
       "vok: 'tcp:h:99999' is not tcp:HOST:PORT with a PORT of 1 to 65535",
       "a network port past 65535"},
      {{"tcp:h:0"},
       "vok: 'tcp:h:0' is not tcp:HOST:PORT with a PORT of 1 to 65535",
       "network port 0"},
      {{"tcp:h"}, "vok: 'tcp:h' is not tcp:HOST:PORT with a PORT of 1 to 65535", "no port at all"},
  };
  for (const Case& c : cases) {
    VokOptions options;
    options.arguments = c.arguments;
    VokSession vok(options);
    EXPECT_EQ(vok.wait_exit(), 2) << c.why;
    EXPECT_TRUE(vok.read_all_written());
    // The whole output is compared, so one message line and one usage line are all that may
    // appear; the full help text would fail here.
    EXPECT_EQ(vok.output(), c.first_line + "\r\nUsage: vok [OPTIONS] [PORT]\r\n") << c.why;
    struct termios now = vok.terminal_mode();
    const struct termios& before = vok.initial_mode();
    // termios has no comparison operator, so the four flag words are compared one by one; the
    // control characters are not looked at.
    EXPECT_TRUE(now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag &&
                now.c_lflag == before.c_lflag && now.c_cflag == before.c_cflag)
        << c.why << ": the terminal's mode is as it was";
    EXPECT_EQ(vok.evm_received(), "") << c.why << ": the port was not opened";
    EXPECT_FALSE(std::filesystem::exists(vok.directory() + "/vok.prf")) << c.why;
  }
}

TEST(CommandLine, ANumberIsStillTheComPortAsTheComRulesRead) {
  // "-2" looks like an option but is a number other than 1 or 2, as is "-5" after "--".
  for (std::vector<std::string> arguments : {std::vector<std::string>{"-2"}, {"--", "-5"}}) {
    VokOptions options;
    options.arguments = arguments;
    VokSession vok(options);
    // Status 1 sets the COM rule's refusal apart from the status 2 of a faulty command line: the
    // number got past the option check and was then refused as a port.
    EXPECT_EQ(vok.wait_exit(), 1) << arguments.back();
    EXPECT_TRUE(vok.read_all_written());
    EXPECT_EQ(vok.output(), "\r\nCom Line must be 1 or 2.") << arguments.back();
  }
}

// Reads the master side of a pseudo-terminal until wanted has come or timeout_ms passed.
bool wait_for_bytes(int master, const std::string& wanted, int timeout_ms = 5000) {
  // Bytes are gathered over all reads, so a wanted text split between two reads is still found.
  std::string seen;
  // Time is counted in rounds of up to 50 ms: the default 5000 allows at most 100 of them.
  for (int waited = 0; waited < timeout_ms && seen.find(wanted) == std::string::npos;
       waited += 50) {
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[256];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<size_t>(n));
  }
  return seen.find(wanted) != std::string::npos;
}

TEST(CommandLine, ADeviceOrServerGivenAsPortTakesThePlaceOfComOne) {
  PseudoTerminal evm;
  evm.hold_slave_raw();
  TcpTestListener server;
  struct Case {
    std::string port;
    std::function<bool()> received_cr;  // the opening CR reached that device
  };
  // The functions hold evm and server by reference and run only once vok has started. For the
  // server, accept_one() must succeed before connection() is read, which the order of the &&
  // ensures.
  const Case cases[] = {
      {evm.slave_path(), [&] { return wait_for_bytes(evm.master(), "\r"); }},
      {server.name(),
       [&] { return server.accept_one() && wait_for_bytes(server.connection(), "\r"); }},
  };
  for (const Case& c : cases) {
    VokOptions options;
    options.arguments = {c.port};
    options.evm_port = false;
    // The variable names a missing device, so a CR arriving at the given port shows that the
    // argument wins over VOK_COM1.
    options.environment["VOK_COM1"] = "/dev/vok-missing";
    VokSession vok(options);
    // The key prompt is optional here: if none comes within 3 seconds, no key is typed and the
    // checks go on.
    if (vok.wait_for_text(kStrikeAnyKey, 3000)) vok.type(" ");
    EXPECT_TRUE(c.received_cr()) << c.port;
    EXPECT_TRUE(vok.wait_for_text("  Comm Port is " + c.port + ":  If you want a different port,"))
        << c.port << "\n"
        << vok.screen_text();
    vok.type("\x18");
    EXPECT_EQ(vok.wait_exit(), 0) << c.port;
  }
}

// The manual pages' header names the version the programs and the package carry.
TEST(CommandLine, ManualPagesNameTheVersionOfTheBuild) {
  for (const char* page : {"vok.1", "evmsim.1"}) {
    std::FILE* file = std::fopen((std::string(VOK_SOURCE_DIR) + "/docs/" + page).c_str(), "r");
    ASSERT_NE(file, nullptr) << page;
    std::array<char, 256> first_line{};
    ASSERT_NE(std::fgets(first_line.data(), first_line.size(), file), nullptr) << page;
    std::fclose(file);
    EXPECT_NE(std::string(first_line.data()).find(".TH "), std::string::npos) << page;
    // The closing quote is part of the search, so a build of version 1.1 is not satisfied by a
    // page that says 1.10.
    EXPECT_NE(std::string(first_line.data()).find(" \"vok " VOK_VERSION "\" "), std::string::npos)
        << page << ": " << first_line.data();
  }
}

TEST(CommandLine, ManualPagesRenderWithoutWarnings) {
  if (!on_path("groff")) GTEST_SKIP() << "groff is not installed";
  const struct {
    const char* page;
    std::vector<const char*> sections;
  } pages[] = {
      {"vok.1",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "COMMANDS", "ENVIRONMENT", "FILES",
        "EXIT STATUS"}},
      {"evmsim.1",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "THE BOARD", "THE LINE", "EXIT STATUS",
        "EXAMPLES"}},
  };
  for (const auto& p : pages) {
    const std::string page = std::string(VOK_SOURCE_DIR) + "/docs/" + p.page;
    int status = -1;
    // With -z groff formats the page but prints none of it, so only diagnostics could make the
    // result differ from the empty string.
    EXPECT_EQ(run_shell_command("groff -man -ww -z '" + page + "'", &status), "") << p.page;
    EXPECT_EQ(status, 0) << p.page;
    if (!on_path("man")) continue;
    // The order of the redirections matters: standard error is first sent to the pipe, then
    // standard output is dropped. The other way round, both would be dropped and no warning could
    // be seen.
    EXPECT_EQ(
        run_shell_command("MANWIDTH=80 man --warnings -l '" + page + "' 2>&1 >/dev/null", &status),
        "")
        << p.page;
    // col -b removes the backspace overstriking used for bold, which would otherwise break up the
    // headings searched for below.
    std::string shown = run_shell_command("MANWIDTH=80 man -l '" + page + "' | col -b", &status);
    for (const char* section : p.sections) {
      // A heading must fill a line from its first column, so the same word inside a sentence or an
      // indented line does not count.
      EXPECT_NE(shown.find(std::string("\n") + section + "\n"), std::string::npos)
          << p.page << ": " << section;
    }
  }
}

// Below 80x24 the notice stands until a key, then on the help screen's free row 2, and
// once more on standard error after the terminal is given back.
TEST(CommandLine, ASmallTerminalIsToldTheSizeWhereItCanBeRead) {
  VokOptions options;
  options.rows = 20;
  options.columns = 70;
  VokSession vok(options);
  const std::string notice = "This terminal is 70x20: vok's screens need 80 columns by 24 rows.";
  ASSERT_TRUE(vok.wait_for_text("Symbol")) << "the missing symbol file, as always";
  ASSERT_TRUE(vok.wait_for_text(kStrikeAnyKey));
  // First and last place being equal means the prompt was written exactly once; that it was
  // written at all is settled by the wait above.
  EXPECT_EQ(vok.output().find("Strike any key when ready"),
            vok.output().rfind("Strike any key when ready"))
      << "no screen of its own waits for a key: only the symbol file's";
  vok.type(" ");
  ASSERT_TRUE(vok.wait_for_text("CNTL_X Exits This Program."));
  EXPECT_EQ(vok.screen_row(2), notice) << "a line of the help screen\n" << vok.screen_text();
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
  // The search starts at the sign-off, so the notice drawn earlier on the help screen cannot stand
  // in for the copy given after it.
  size_t thanks = vok.output().rfind("Thank you for using VOK.");
  ASSERT_NE(thanks, std::string::npos);
  EXPECT_NE(vok.output().find(notice + "\r\n", thanks), std::string::npos)
      << "told again after the sign-off";
}

// A log in a folder that does not exist is told in a line below the help screen: no key
// answers it, so a key typed ahead is not taken by it.
TEST(CommandLine, ALogThatCannotBeWrittenIsToldInALineBelowTheHelpScreen) {
  VokOptions options;
  options.arguments = {"--log", "no-such-folder/session.log"};
  VokSession vok(options);
  // The text stops after the colon, which leaves the reason that follows unchecked.
  const std::string message = "Log file (no-such-folder/session.log) can't be written: ";
  ASSERT_TRUE(vok.wait_for_text("Symbol")) << "the start goes on at once";
  EXPECT_EQ(vok.output().find(message), std::string::npos) << "no screen of its own";
  // This is the only key typed before the help screen. If the log message waited for a key too,
  // the help screen would not come.
  vok.type(" ");
  ASSERT_TRUE(vok.wait_for_text("CNTL_X Exits This Program."));
  ASSERT_TRUE(vok.wait_for_text(message)) << vok.screen_text();
  // The message's first place is compared with the last place of the help screen's final line, so
  // it was written after every drawing of that line. The wait above rules out npos, which would
  // also compare as greater.
  EXPECT_GT(vok.output().find(message), vok.output().rfind(kHelpScreenLastLine));
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

TEST(CommandLine, ATerminalOfTheSizesTheScreensNeedIsToldNothing) {
  // 24 rows is the smallest height that needs no notice; 25 and 40 check that more rows are
  // accepted too.
  for (int rows : {24, 25, 40}) {
    VokOptions options;
    options.rows = rows;
    VokSession vok(options);
    ASSERT_TRUE(vok.wait_for_text(kStrikeAnyKey));
    vok.type(" ");
    ASSERT_TRUE(vok.wait_for_text("CNTL_X Exits This Program."));
    vok.type("\x18");
    EXPECT_EQ(vok.wait_exit(), 0);
    // Searched after the exit, so this covers both the help screen's row and the copy that would
    // follow the sign-off.
    EXPECT_EQ(vok.output().find("This terminal is"), std::string::npos) << rows << " rows";
  }
}

}  // namespace
