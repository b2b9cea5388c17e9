// The real evmsim on a pseudo-terminal (and once on TCP): the exact bytes of every command's
// reply, a program loaded, run to a breakpoint, inspected, stepped and continued, and the
// program's own life: stopping on signals, serving a reopened line, pacing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/evmsim_process.h"

namespace evm::testing {
namespace {

// Drives a real evmsim process as a terminal user would and compares its replies byte for byte,
// echo and prompt included. The fixture tests share a way in: a new board on a pseudo-terminal
// without pacing, and one client that sends a line and reads up to the prompt. Within a session
// the steps build on each other, since registers, memory and breakpoints stay as the step before
// left them. The remaining tests start their own process to check its options, exit statuses,
// links, TCP service and timing.
constexpr std::string_view kPrompt = "\r\n>";
constexpr std::string_view kSubPrompt = " >";

struct Exchange {
  const char* send;
  const char* reply;  // the whole reply, up to and including the prompt it ends with
};

// Google Test builds a new fixture for each test, so each one begins with a fresh board. The
// client is declared after the board and is therefore destroyed before it.
struct LinkFixture : ::testing::Test {
  EvmsimProcess board{{"--link", "LINK", "--baud", "0"}};
  LineClient line;

  void SetUp() override {
    // The link has to exist before it can be opened. A fatal failure here keeps the test body from
    // running.
    ASSERT_TRUE(board.wait_for_link());
    ASSERT_TRUE(line.open_terminal(board.link_path()));
  }

  // The end of the expected reply decides which prompt to wait for: "PC=0100 >" waits for the
  // sub-mode prompt, while a reply ending in a new line and > waits for the main one. A mismatch
  // is reported and the session goes on, so one wrong step can make later ones fail too.
  void run_session(std::initializer_list<Exchange> session) {
    for (const Exchange& step : session) {
      const std::string_view reply = step.reply;
      const bool sub_mode = reply.size() >= 2 && reply.substr(reply.size() - 2) == kSubPrompt &&
                            reply.substr(reply.size() - 3) != kPrompt;
      EXPECT_EQ(line.exchange(step.send, sub_mode ? kSubPrompt : kPrompt), step.reply)
          << "sent " << step.send;
    }
  }
};

constexpr const char* kHelpReply =
    "help\r\n"
    "asm A       assemble from A, one instruction a line\r\n"
    "bf A B D    fill A to B with the byte D\r\n"
    "br [A ...]  add breakpoints (at most 5) and list them\r\n"
    "bulk        no EPROM programmer on this board\r\n"
    "chck        no EPROM programmer on this board\r\n"
    "copy A B C  copy A to B to C onwards\r\n"
    "g [A]       run from A or from the current PC\r\n"
    "help        list the commands\r\n"
    "load t      load S-records from the terminal\r\n"
    "md A [B]    display memory from A to B\r\n"
    "mm A        modify memory from A\r\n"
    "nobr        clear all breakpoints\r\n"
    "p [N]       proceed, passing N breakpoint hits\r\n"
    "prog        no EPROM programmer on this board\r\n"
    "rd          display the registers\r\n"
    "rm          modify the registers\r\n"
    "speed       does not apply to the simulated board\r\n"
    "t [N]       trace N instructions\r\n"
    "tm          does not apply to the simulated board\r\n"
    "verf        no EPROM programmer on this board\r\n"
    ">";

TEST_F(LinkFixture, EveryCommandAndSubMode) {
  // The order matters. The rm steps set A=12 and CC=E0, which later register lines show, and empty
  // answers keep X and SP. Filling 0300 to 030F with 9D makes untouched bytes list as one-byte
  // NOPs, so the address after each assembled line shows its length. The breakpoint stops at 0302
  // before LDA $80 runs, hence A=12; t 2 then loads the 3F entered by mm and runs the SWI at 0304.
  // After that p runs NOPs from 0305 up to the breakpoint at 0308.
  run_session({
      {"\r\n", "\r\n>"},
      {"help\r\n", kHelpReply},
      {"rd\r\n", "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>"},
      {"RM\r\n", "RM\r\nPC=0100 >"},
      {"200\r\n", "200\r\nA=00 >"},
      {"12\r\n", "12\r\nX=00 >"},
      {"\r\n", "\r\nSP=00FF >"},
      {"\r\n", "\r\nCC=E8 >"},
      {"e0\r\n", "e0\r\n>"},
      {"rd\r\n", "rd\r\nPC=0200 A=12 X=00 SP=00FF CC=E0\r\n>"},
      {"bf 80 8f 55\r\n", "bf 80 8f 55\r\n>"},
      {"md 80\r\n", "md 80\r\n0080 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55\r\n>"},
      {"mm 80\r\n", "mm 80\r\n0080 55 >"},
      {"3f\r\n", "3f\r\n0081 55 >"},
      {"c0\r\n", "c0\r\n0082 55 >"},
      {"00\r\n", "00\r\n0083 55 >"},
      {"00.", "00\r\n>"},
      {"copy 80 83 90\r\n", "copy 80 83 90\r\n>"},
      {"md 90 93\r\n", "md 90 93\r\n0090 3F C0 00 00\r\n>"},
      {"mm 84\r\n", "mm 84\r\n0084 55 >"},
      {"x\r\n", "x\r\nILLEGAL OPERAND\r\n>"},
      {"bf 300 30f 9d\r\n", "bf 300 30f 9d\r\n>"},
      {"asm 300\r\n", "asm 300\r\n0300 9D        NOP >"},
      {"ldx #$01\r\n", "ldx #$01\r\n0302 9D        NOP >"},
      {"lda $80\r\n", "lda $80\r\n0304 9D        NOP >"},
      {"swi\r\n", "swi\r\n0305 9D        NOP >"},
      {".", "\r\n>"},
      {"asm 300\r\n", "asm 300\r\n0300 AE 01     LDX #$01 >"},
      {"\r\n", "\r\n0302 B6 80     LDA $80 >"},
      {"bra 9\r\n", "bra 9\r\nILLEGAL OPERAND\r\n>"},
      {"br 302 304\r\n", "br 302 304\r\nBR 0302 0304\r\n>"},
      {"g 300\r\n", "g 300\r\nBREAKPOINT\r\nPC=0302 A=12 X=01 SP=00FF CC=E0\r\n>"},
      {"t 2\r\n",
       "t 2\r\nPC=0304 A=3F X=01 SP=00FF CC=E0\r\nSWI\r\nPC=0305 A=3F X=01 SP=00FF CC=E0\r\n"
       ">"},
      {"nobr\r\n", "nobr\r\n>"},
      {"br\r\n", "br\r\nBR\r\n>"},
      {"br 308\r\n", "br 308\r\nBR 0308\r\n>"},
      {"p\r\n", "p\r\nBREAKPOINT\r\nPC=0308 A=3F X=01 SP=00FF CC=E0\r\n>"},
      {"bulk\r\n", "bulk\r\nNO EPROM PROGRAMMER ON THE SIMULATED BOARD\r\n>"},
      {"chck\r\n", "chck\r\nNO EPROM PROGRAMMER ON THE SIMULATED BOARD\r\n>"},
      {"prog\r\n", "prog\r\nNO EPROM PROGRAMMER ON THE SIMULATED BOARD\r\n>"},
      {"verf\r\n", "verf\r\nNO EPROM PROGRAMMER ON THE SIMULATED BOARD\r\n>"},
      {"speed\r\n", "speed\r\nCOMMAND DOES NOT APPLY TO THE SIMULATED BOARD\r\n>"},
      {"tm\r\n", "tm\r\nCOMMAND DOES NOT APPLY TO THE SIMULATED BOARD\r\n>"},
      {"md 1 2 3\r\n", "md 1 2 3\r\nILLEGAL OPERAND\r\n>"},
      {"md x\r\n", "md x\r\nILLEGAL ADDRESS\r\n>"},
      {"go\r\n", "go\r\nILLEGAL COMMAND\r\n>"},
  });
}

// LDX #$00; loop: INCX; STX $80; CPX #$03; BNE loop; SWI
constexpr std::string_view kLoopRecords =
    "S00700004843303508\r\n"
    "S10D0100AE005CBF80A30326F98360\r\n"
    "S5030001FB\r\n"
    "S9030100FB\r\n";

TEST_F(LinkFixture, LoadRunToBreakpointInspectStepAndProceed) {
  // In the load that follows, the expected reply goes from the carriage return after S9030100FB
  // straight to the prompt, so the last line feed of the records is cut from the expected echo.
  const std::string records(kLoopRecords);
  EXPECT_EQ(line.exchange("nobr\r\n", kPrompt), "nobr\r\n>");
  // As vok sends it: the command, then the records line by line; every byte comes back.
  EXPECT_EQ(line.exchange("load t\r\n" + records, kPrompt),
            "load t\r\n\n" + records.substr(0, records.size() - 1) + "\r\n>");
  // Address 0103 holds STX $80, so the first stop shows X=01 with 0080 still 00, and one traced
  // step stores the 01. Proceeding from 0105 compares 1 with 3, which sets the carry (CC=E9), and
  // goes round to X=02. Without the breakpoint the loop ends when X equals 3: zero set, carry
  // clear, CC=EA.
  run_session({
      {"br 103\r\n", "br 103\r\nBR 0103\r\n>"},
      {"g\r\n", "g\r\nBREAKPOINT\r\nPC=0103 A=00 X=01 SP=00FF CC=E8\r\n>"},
      {"md 80\r\n", "md 80\r\n0080 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n>"},
      {"t\r\n", "t\r\nPC=0105 A=00 X=01 SP=00FF CC=E8\r\n>"},
      {"md 80 81\r\n", "md 80 81\r\n0080 01 00\r\n>"},
      {"rd\r\n", "rd\r\nPC=0105 A=00 X=01 SP=00FF CC=E8\r\n>"},
      {"p\r\n", "p\r\nBREAKPOINT\r\nPC=0103 A=00 X=02 SP=00FF CC=E9\r\n>"},
      {"nobr\r\n", "nobr\r\n>"},
      {"p\r\n", "p\r\nSWI\r\nPC=010A A=00 X=03 SP=00FF CC=EA\r\n>"},
      {"md 80 80\r\n", "md 80 80\r\n0080 03\r\n>"},
  });
}

TEST_F(LinkFixture, BadRecordEndsTheLoadAfterAQuietLine) {
  EXPECT_EQ(line.exchange("load t\r\n", "\n"), "load t\r\n\n");
  // The first record's checksum is wrong; what follows it is dropped, not echoed.
  const std::string reply = line.exchange("S1050080123435\r\nS9030100FB\r\n", "RETRY\r\n");
  // The bytes 05 00 80 12 34 add up to CB, whose complement is 34, so the 35 sent is off by one.
  EXPECT_EQ(reply, "S1050080123435\r\r\nLOAD ERROR - RETRY\r\n");
  EXPECT_EQ(line.read_until(">"), ">") << "the prompt after 200 ms of quiet";
  // Still zero: the 12 34 of the bad record was not stored.
  EXPECT_EQ(line.exchange("md 80 81\r\n", kPrompt), "md 80 81\r\n0080 00 00\r\n>");
}

TEST_F(LinkFixture, RunIsAbortedByAByteFromTheLine) {
  // The bytes 20 FE are a BRA to itself: the next address 0402 less 2 is 0400 again. The program
  // cannot end on its own and changes no register or flag.
  run_session({
      {"mm 400\r\n", "mm 400\r\n0400 00 >"},
      {"20\r\n", "20\r\n0401 00 >"},
      {"fe.", "fe\r\n>"},
  });
  EXPECT_EQ(line.exchange("g 400\r\n", "\r\n"), "g 400\r\n");
  line.send("\r\n");
  EXPECT_EQ(line.exchange("x", kPrompt), "ABORTED\r\nPC=0400 A=00 X=00 SP=00FF CC=E8\r\n>");
  EXPECT_EQ(line.exchange("\r", kPrompt), "\r\n>")
      << "the line ends did not abort the run, and the aborting x was dropped";
}

TEST_F(LinkFixture, ServesAgainAfterTheLineIsClosedAndReopened) {
  EXPECT_EQ(line.exchange("rd\r", kPrompt), "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>");
  line.close_line();
  // A second client writes 07 to memory, and the first one reads it after opening the link again.
  LineClient again;
  ASSERT_TRUE(again.open_terminal(board.link_path()));
  EXPECT_EQ(again.exchange("bf 80 80 7\r", kPrompt), "bf 80 80 7\r\n>");
  again.close_line();
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  EXPECT_EQ(line.exchange("md 80 80\r", kPrompt), "md 80 80\r\n0080 07\r\n>")
      << "the board keeps its state";
}

TEST(Evmsim, StopsOnSigtermAndSigintRemovingTheLink) {
  for (int signal : {SIGTERM, SIGINT}) {
    EvmsimProcess board({"--link", "LINK", "--baud", "0"});
    ASSERT_TRUE(board.wait_for_link());
    EXPECT_EQ(board.stop(signal), 0) << signal;
    struct stat info {};
    // lstat looks at the link itself. With stat, a link left behind would also seem gone once its
    // terminal had closed.
    EXPECT_NE(lstat(board.link_path().c_str(), &info), 0) << "link removed on signal " << signal;
  }
}

TEST(Evmsim, StopsWhileRunningAProgram) {
  EvmsimProcess board({"--link", "LINK", "--baud", "0"});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  // Zeroed memory runs forever: BRSET 0,$00 falls through to the next three bytes.
  EXPECT_EQ(line.exchange("g 0\r", "\n"), "g 0\r\n");
  // The program never returns to the prompt, so the stop has to take effect while it is running.
  EXPECT_EQ(board.stop(SIGTERM), 0);
}

TEST(Evmsim, ReplacesAStaleLink) {
  EvmsimProcess first({"--link", "LINK", "--baud", "0"});
  ASSERT_TRUE(first.wait_for_link());
  // The first process serves here to provide a folder; it is declared first, so the folder
  // outlives the board that uses the link in it.
  const std::string stale = first.folder() + "/stale";
  ASSERT_EQ(symlink("/nonexistent", stale.c_str()), 0);
  EvmsimProcess board({"--link", stale, "--baud", "0"});
  ASSERT_TRUE(board.wait_for_link(stale));
  LineClient line;
  ASSERT_TRUE(line.open_terminal(stale));
  EXPECT_EQ(line.exchange("rd\r", kPrompt), "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>");
}

TEST(Evmsim, LoadsAFileBeforeTheMonitorStarts) {
  TempFolder folder;
  const std::string file = folder.path() + "/loop.mot";
  std::ofstream(file) << kLoopRecords;
  EvmsimProcess board({"--link", "LINK", "--baud", "0", "--load", file});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  EXPECT_EQ(line.exchange("md 100 109\r", kPrompt),
            "md 100 109\r\n0100 AE 00 5C BF 80 A3 03 26 F9 83\r\n>");
  // The final state is the same as for the program loaded over the line: X counted to 3, and PC
  // one past the SWI at 0109.
  EXPECT_EQ(line.exchange("g\r", kPrompt), "g\r\nSWI\r\nPC=010A A=00 X=03 SP=00FF CC=EA\r\n>");
}

TEST(Evmsim, LoadTakesOnlyARegularFileOfGoodRecords) {
  TempFolder folder;
  const std::string fifo = folder.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string past_top = folder.path() + "/top.mot";
  std::ofstream(past_top) << "S105FFFE0102FA\r\nS107FFFE01020304F1\r\nS9030000FC\r\n";
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {fifo, "evmsim: " + fifo + ": not a regular file"},
      {"/dev/zero", "evmsim: /dev/zero: not a regular file"},
      {folder.path(), "evmsim: " + folder.path() + ": not a regular file"},
      {past_top, "evmsim: " + past_top + ": line 2: the record runs past $FFFF"},
      {"/nonexistent.mot", "evmsim: /nonexistent.mot: No such file or directory"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EvmsimProcess board({"--link", "LINK", "--load", c.file});
    EXPECT_EQ(board.first_error_line(), c.message);
    EXPECT_EQ(board.stop(0), 1) << c.file;
    // Reading /dev/zero would never reach an end, and opening the FIFO would wait for a writer, so
    // the time limit shows that neither was attempted.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << c.file << " is refused at once";
  }
}

TEST(Evmsim, RefusesABadCommandLine) {
  // In turn: no line to serve on, a baud rate that is no number, an option without its value, two
  // kinds of line at once, and an unknown option. All give status 2, where a refused file gives 1.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--baud", "x", "--link", "LINK"},
                                               {"--link"},
                                               {"--link", "LINK", "--tcp", "127.0.0.1:0"},
                                               {"--frobnicate"}}) {
    EvmsimProcess board(args);
    EXPECT_EQ(board.stop(0), 2);
  }
}

TEST(Evmsim, ServesOnTcpOneConnectionAtATime) {
  // Port 0 lets the system choose a free port, so the real address has to be asked for afterwards.
  EvmsimProcess board({"--tcp", "127.0.0.1:0", "--baud", "0"});
  const std::string address = listening_address(board);
  ASSERT_NE(address, "");
  LineClient first;
  ASSERT_TRUE(first.connect_tcp(address));
  EXPECT_EQ(first.exchange("bf 80 80 42\r\n", kPrompt), "bf 80 80 42\r\n>");
  // The refused client is tried silent and after typing, because closing a TCP socket with unread
  // input can send a reset, which may cost the client the message.
  for (const char* typed : {"", "md 80 80\r"}) {
    LineClient second;
    ASSERT_TRUE(second.connect_tcp(address));
    second.send(typed);
    bool clean_end = false;
    EXPECT_EQ(second.read_to_end(&clean_end), "BOARD IN USE BY ANOTHER CONNECTION\r\n");
    EXPECT_TRUE(clean_end) << "closed with an orderly end, having typed '" << typed << "'";
  }
  EXPECT_EQ(first.exchange("rd\r", kPrompt), "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>")
      << "the first connection is served on";
  first.send("md 0 ff");  // half a line, and output it will not read
  first.close_line();
  LineClient next;
  // The board may not have noticed the close yet, so a connection made right away could still be
  // refused. The unfinished md 0 ff must not run into this command.
  EXPECT_EQ(exchange_when_free(next, address, "md 80 80\r", kPrompt), "md 80 80\r\n0080 42\r\n>")
      << "served once the first connection closed, on a clean line, with the board's state";
  EXPECT_EQ(board.stop(SIGTERM), 0);
}

TEST(Evmsim, PacesTheLine) {
  EvmsimProcess board({"--link", "LINK", "--baud", "4800"});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  // Taken before the command is sent, so the measured time covers the whole reply and the lower
  // bound, about 77 ms, holds on a slow machine too.
  const auto start = std::chrono::steady_clock::now();
  const std::string reply = line.exchange("rd\r", kPrompt);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(reply, "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>");
  // 38 bytes out at 10/4800 s each: 37 byte times at least between the first and the last.
  EXPECT_GE(took, std::chrono::microseconds(37 * 10'000'000 / 4800));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
}

TEST(Evmsim, KeysTypedWhileALongReplyGoesOutAreTakenInOrderAtNineSixHundred) {
  EvmsimProcess board({"--link", "LINK", "--baud", "9600"});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  // 80 dump lines, 4320 bytes: more than the monitor lets wait before it stops reading, so
  // the rd typed at once waits in the line until the dump has partly gone.
  line.send("md 100 5ff\rrd\r");
  std::string expected = "md 100 5ff\r\n";
  for (unsigned address = 0x100; address <= 0x5FF; address += 16) {
    char row[8];
    std::snprintf(row, sizeof row, "%04X", address);
    expected += row;
    for (int i = 0; i < 16; ++i) expected += " 00";
    expected += "\r\n";
  }
  expected += ">rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>";
  // Waits for the end of the register line, since the main prompt alone already comes after the
  // dump. The 4371 bytes take about 4.6 s at 960 bytes a second, well within the 10 s allowed.
  EXPECT_EQ(line.read_until("CC=E8\r\n>", std::chrono::seconds(10)), expected);
}

}  // namespace
}  // namespace evm::testing
