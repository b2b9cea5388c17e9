// vok --batch against the simulated board, run as a CI job runs it: no terminal at all,
// standard input, output and error files.
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/batch_board.h"
#include "support/detached_process.h"
#include "support/evmsim_runner.h"
#include "support/example_files.h"
#include "support/temp_folder.h"
#include "symbolic/command_table.h"

namespace {

// The number of the line of text that begins with start (from 1), or 0.
int line_of(const std::string& text, const std::string& start) {
  int number = 1;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++number) {
    if (text.compare(at, start.size(), start) == 0) return number;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return 0;
}

// The signal or the loss lands while line 1 (rd) waits for its line to go quiet, or in
// the !wait of line 2: the messages must name that line, and the summary the same one.
::testing::AssertionResult names_the_running_line(const std::string& err, const std::string& what) {
  for (const char* line : {"1", "2"}) {
    std::string place = std::string("w.vok:") + line;
    std::string said = place;
    said.append(": ").append(what).append("\n");
    if (err.find(said) == std::string::npos) continue;
    std::string summary =
        std::string("w.vok: ") + line + " of 3 lines run; 1 failed: " + place + ".";
    if (last_line(err) == summary) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the summary is not \"" << summary << "\"\n" << err;
  }
  return ::testing::AssertionFailure() << "no line says \"" << what << "\"\n" << err;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Batch, TheExampleHoldsAndItsOutputReadsLikeTheSession) {
  BatchBoard f({"--baud", "9600"});
  ASSERT_TRUE(f.board.ready());
  const std::string settings = f.folder.read("vok.prf");
  DetachedProcess vok(f.run({"t.vok"}));
  ASSERT_EQ(vok.wait_exit(60000), 0) << vok.out() << vok.err();
  const std::string out = vok.out();
  for (const char* wanted :
       {"S12501009CAE04D60128", "S9030100FB\n", "\n>br\n", "BR 010F\n",
        "\n>g start        g 0100\nBREAKPOINT\nPC=010F A=3F X=00 SP=00FF CC=EA\n",
        "(3fc00000) = 1.500000.", "SWI\nPC=011A A=03 X=00 SP=00FF CC=EA\n",
        "\n>fdat result\nDecimal value of  IEEE hex (41400000) = 12.000000.\n"}) {
    EXPECT_NE(out.find(wanted), std::string::npos) << wanted << "\n" << out;
  }
  EXPECT_EQ(out.find_first_of("\r\x1b$\x07"), std::string::npos)
      << "plain text: LF line ends, no sequences of vok's, the prompt as the board sent it";
  EXPECT_EQ(vok.err(), "t.vok: 15 of 15 lines run; every line held.\n");
  EXPECT_EQ(f.folder.read("vok.prf"), settings) << "the settings are read, never written";
}

TEST(Batch, AFailedExpectationExitsOneAndNamesItsLine) {
  BatchBoard f({"--baud", "9600"});
  ASSERT_TRUE(f.board.ready());
  const std::string text =
      "!timeout 500\n" + replaced(example_file("t.vok"), "!expect 12.000000", "!expect 13.000000");
  f.folder.write("t13.vok", text);
  const int line = line_of(text, "!expect 13.000000");
  const int fdat = line - 1;  // the fdat result before it
  const int64_t started = monotonic_ms();
  DetachedProcess vok(f.run({"t13.vok"}));
  ASSERT_EQ(vok.wait_exit(), 1) << vok.err();
  EXPECT_GE(monotonic_ms() - started, 500) << "the expectation waited for its text";
  const std::string place = "t13.vok:" + std::to_string(line);
  // What came is quoted, so the log alone shows the difference.
  EXPECT_NE(vok.err().find(place + ": expected \"13.000000\" in the output of line " +
                           std::to_string(fdat) + " within 500 ms, which ends:\n" +
                           "    Decimal value of  IEEE hex (41400000) = 12.000000.\n"),
            std::string::npos)
      << vok.err();
  EXPECT_EQ(last_line(vok.err()), "t13.vok: 16 of 16 lines run; 1 failed: " + place + ".");
  EXPECT_NE(vok.out().find("= 12.000000."), std::string::npos) << "the session is still there";
}

TEST(Batch, TheViewerIsNotRunAndTheOutputSaysWhy) {
  BatchBoard f;
  ASSERT_TRUE(f.board.ready());
  f.folder.write("b.vok", "b notes.txt\ntod ff\n");
  DetachedProcess vok(f.run({"b.vok"}));
  ASSERT_EQ(vok.wait_exit(), 0) << vok.err();
  EXPECT_NE(vok.out().find("Can't run the viewer ("), std::string::npos) << vok.out();
  EXPECT_NE(vok.out().find("nobody is at the console in batch mode."), std::string::npos);
  EXPECT_NE(vok.out().find("tod ff = 255"), std::string::npos) << "the run went on";
}

// Nobody can strike the key for the next page in batch mode: the list comes whole.
TEST(Batch, CmdsListsEveryCommandWithoutWaitingForAKey) {
  BatchBoard f;
  ASSERT_TRUE(f.board.ready());
  f.folder.write("c.vok", "cmds\ntod ff\n");
  DetachedProcess vok(f.run({"c.vok"}));
  ASSERT_EQ(vok.wait_exit(), 0) << vok.err();
  for (const CommandEntry& row : command_table) {
    char shown[128];
    std::snprintf(shown, sizeof shown, "  %-6s %-15s %s", row.name, row.arguments, row.summary);
    EXPECT_NE(vok.out().find(shown), std::string::npos) << row.name << "\n" << vok.out();
  }
  EXPECT_EQ(vok.out().find("-- more"), std::string::npos);
  EXPECT_NE(vok.out().find("tod ff = 255"), std::string::npos) << "the run went on";
}

TEST(Batch, KeepGoingRunsOnAndCountsEveryFailure) {
  BatchBoard f;
  ASSERT_TRUE(f.board.ready());
  std::string text = "!timeout 500\n" + example_file("t.vok");
  text = replaced(text, "!expect BR 010F", "!expect BR 0110");
  text = replaced(text, "!expect 12.000000", "!expect-not 12.000000");
  f.folder.write("two.vok", text);
  DetachedProcess vok(f.run({"two.vok"}, {"--keep-going"}));
  ASSERT_EQ(vok.wait_exit(), 1) << vok.err();
  EXPECT_EQ(last_line(vok.err()),
            "two.vok: 16 of 16 lines run; 2 failed: two.vok:" +
                std::to_string(line_of(text, "!expect BR 0110")) +
                ", two.vok:" + std::to_string(line_of(text, "!expect-not 12")) + ".");
  EXPECT_NE(vok.err().find("did not expect \"12.000000\""), std::string::npos) << vok.err();
}

TEST(Batch, ABadLineExitsTwoBeforeTheBoardIsTouched) {
  BatchBoard f;
  ASSERT_TRUE(f.board.ready());
  f.folder.write("bad.vok", "rd\n# the next line is no directive\n!frobnicate now\nrd\n");
  DetachedProcess vok(f.run({"bad.vok"}));
  EXPECT_EQ(vok.wait_exit(), 2);
  EXPECT_EQ(vok.err(), "vok: bad.vok:3: unknown directive '!frobnicate'\n");
  EXPECT_EQ(vok.out(), "") << "no line ran";
}

TEST(Batch, ABoardThatStopsAnsweringEndsTheRunWithinTheTimeOut) {
  BatchBoard f({"--baud", "9600"});
  ASSERT_TRUE(f.board.ready());
  f.folder.write("stall.vok", "!timeout 1000\nrd\n!wait 1500\nrd\n!expect PC=\n");
  DetachedProcess vok(f.run({"stall.vok"}));
  ASSERT_TRUE(vok.wait_for_output("PC=0100")) << vok.out() << vok.err();
  kill(f.board.pid(), SIGSTOP);
  const int64_t stopped = monotonic_ms();
  const int status = vok.wait_exit();
  const int64_t took = monotonic_ms() - stopped;
  kill(f.board.pid(), SIGCONT);
  EXPECT_EQ(status, 1);
  EXPECT_LE(took, 1500 + 1000 + 1000) << "the rest of the wait, the time-out and some slack";
  EXPECT_NE(vok.err().find("stall.vok:4: no prompt from the board within 1000 ms"),
            std::string::npos)
      << vok.err();
  EXPECT_EQ(last_line(vok.err()), "stall.vok: 4 of 5 lines run; 1 failed: stall.vok:4.");
}

TEST(Batch, ABoardThatGoesAwayEndsTheRunAtOnceNamingTheLine) {
  BatchBoard f;
  ASSERT_TRUE(f.board.ready());
  f.folder.write("w.vok", "rd\n!wait 5000\nrd\n");
  DetachedProcess vok(f.run({"w.vok"}));
  ASSERT_TRUE(vok.wait_for_output("PC=0100")) << vok.out() << vok.err();
  kill(f.board.pid(), SIGTERM);
  const int64_t gone = monotonic_ms();
  EXPECT_EQ(vok.wait_exit(), 3) << "the board was lost";
  EXPECT_LT(monotonic_ms() - gone, 3000) << "long before the wait would have ended";
  EXPECT_TRUE(names_the_running_line(vok.err(), "the link to " + f.board.link() + " was lost"));
}

TEST(Batch, ReadsTheFileFromStandardInputWithNoTerminalAtAll) {
  BatchBoard f;
  ASSERT_TRUE(f.board.ready());
  DetachedOptions options = f.run({"-"});
  options.input = f.folder.file("t.vok");
  DetachedProcess vok(options);
  ASSERT_EQ(vok.wait_exit(), 0) << vok.out() << vok.err();
  EXPECT_EQ(vok.err(), "stdin: 15 of 15 lines run; every line held.\n");
  EXPECT_NE(vok.out().find("= 12.000000."), std::string::npos);
}

TEST(Batch, DialoguesTakeTheirKeysFromTheNativeLinesThatFollow) {
  BatchBoard f({"--baud", "9600"});
  ASSERT_TRUE(f.board.ready());
  f.folder.write("mm.vok",
                 "!download\n"
                 "mm value\n!native 40\\r\n!native 20\\r\n"
                 "fdat value\n!expect = 2.500000.\n"
                 "# no keys: the dialogue ends at once, and the board takes the next line\n"
                 "asm start\n!expect /^0100 9C +RSP >/\n"
                 "rd\n!expect PC=0100\n");
  DetachedProcess vok(f.run({"mm.vok"}));
  ASSERT_EQ(vok.wait_exit(), 0) << vok.out() << vok.err();
  EXPECT_NE(vok.out().find("0080 00 >40\n0081 00 >20\n0082 00 >\n"), std::string::npos)
      << vok.out();
}

TEST(Batch, CtrlCToThePipelineStopsTheRunAndSaysWhere) {
  BatchBoard f;
  ASSERT_TRUE(f.board.ready());
  f.folder.write("w.vok", "rd\n!wait 20000\nrd\n");
  DetachedOptions options;
  options.program = "/bin/sh";
  // vok in a pipeline, in the process group that the terminal's Ctrl-C would reach.
  options.arguments = {"-c", "\"$0\" --batch w.vok \"$1\" | cat", VOK_BINARY, f.board.link()};
  options.working_directory = f.folder.path();
  DetachedProcess pipeline(options);
  ASSERT_TRUE(pipeline.wait_for_output("PC=0100")) << pipeline.out() << pipeline.err();
  const int64_t struck = monotonic_ms();
  kill(-pipeline.pid(), SIGINT);
  pipeline.wait_exit();
  bool ended = false;
  while (!ended && monotonic_ms() - struck < 5000) {
    ended = pipeline.err().find("lines run") != std::string::npos;
    if (!ended) poll(nullptr, 0, 10);
  }
  EXPECT_TRUE(ended) << pipeline.err();
  EXPECT_TRUE(names_the_running_line(pipeline.err(), "stopped by Ctrl-C"));
}

TEST(Batch, SigtermStopsTheRunAndSaysWhere) {
  BatchBoard f;
  ASSERT_TRUE(f.board.ready());
  f.folder.write("w.vok", "rd\n!wait 20000\nrd\n");
  DetachedProcess vok(f.run({"w.vok"}));
  ASSERT_TRUE(vok.wait_for_output("PC=0100")) << vok.out() << vok.err();
  kill(vok.pid(), SIGTERM);
  EXPECT_EQ(vok.wait_exit(5000), 1);
  EXPECT_TRUE(names_the_running_line(vok.err(), "stopped: vok was asked to end"));
}

// The firmware examples' batch files, as their comments say to run them: the blinker
// with a trace of its pins, the echo with the SCI's line open; each program is left
// running with !wait and stopped by the next line.
TEST(Batch, TheFirmwareExamplesHoldOnTheSimulatedBoard) {
  struct Example {
    const char* name;
    const char* board_option;
    const char* board_file;
  };
  for (const Example& e :
       {Example{"blink", "--trace", "blink.vcd"}, Example{"echo", "--sci", "sci"}}) {
    SCOPED_TRACE(e.name);
    TempFolder folder;
    const std::string name = e.name;
    for (const std::string file : {"vok.prf", "t.mot", "t.sym", "t.rst", ".vok", ".mot", ".rst"}) {
      const std::string copied = file[0] == '.' ? name + file : file;
      folder.write(copied, example_file(copied));
    }
    EvmsimRunner board(folder.path(),
                       {"--baud", "9600", e.board_option, folder.path() + "/" + e.board_file});
    ASSERT_TRUE(board.ready());
    DetachedOptions o;
    o.arguments = {"--batch", name + ".vok", board.link()};
    o.working_directory = folder.path();
    DetachedProcess vok(o);
    ASSERT_EQ(vok.wait_exit(60000), 0) << vok.out() << vok.err();
    EXPECT_NE(vok.err().find("every line held."), std::string::npos) << vok.err();
    EXPECT_NE(vok.out().find("\n  " + name + ".asm:"), std::string::npos)
        << "the source lines are the program's own\n"
        << vok.out();
    EXPECT_EQ(vok.out().find("is not that of " + name + ".mot"), std::string::npos) << vok.out();
  }
}

}  // namespace
