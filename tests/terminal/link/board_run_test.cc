#include "terminal/link/board_run.h"

#include <string>

#include "gtest/gtest.h"
#include "support/fake_seams.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

void take(const std::string& bytes) {
  board_run_take(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

struct RunCase {
  const char* line;        // the run's line as sent ("" as from native mode)
  std::string from_board;  // what the board sends after it
  bool running;            // still running afterwards
  std::string reason;      // the stop's reason when it stopped
  const char* why;
};

TEST(BoardRun, EndsAtThePromptAfterTheRegisterLineThatFollowsTheEcho) {
  const std::string regs = "PC=0116 A=40 X=F6 SP=00FF CC=E0\r\n";
  const RunCase cases[] = {
      {"g 0100", "g 0100\r\n", true, "", "the echo alone: running"},
      {"g 0100", "g 0100\r\nABORTED\r\n" + regs + ">", false, "ABORTED", "the abort's answer"},
      {"g 0100", "g 0100\r\nBREAKPOINT\r\n" + regs + ">", false, "BREAKPOINT", "a breakpoint"},
      {"g 0100", "g 0100\r\nCOP RESET\r\n" + regs + ">", false, "COP RESET",
       "a reason the board adds ends the run as the others do"},
      {"t 3", "t 3\r\n" + regs + regs + regs + ">", false, "", "a trace's end has no reason"},
      {"g ???12345", "g ???12345\r\nILLEGAL ADDRESS\r\n>", false, "ILLEGAL ADDRESS",
       "a refused run line"},
      {"g 0100", "\r\n" + regs + ">g 0100\r\n", true, "",
       "the answer of an earlier rd, still coming, is not the run's stop"},
      {"g 0100", "\r\n0080 00 01\r\n>g 0100\r\nSWI\r\n" + regs + ">", false, "SWI",
       "an earlier prompt, then the run's"},
      {"g 0100", "g 0100\r\nABORTED\r\nPC=0116 A=40", true, "", "the register line is not whole"},
      {"", "\r\nBREAKPOINT\r\n" + regs + ">", false, "BREAKPOINT",
       "a run typed in native mode counts from its start"},
      {"", "\r\n>", true, "", "a prompt after no register line ends nothing"},
      {"g 0100", "g 0100\r\nBREAK\rPOINT\r\n" + regs + ">", false, "BREAKPOINT",
       "a CR within a line is left out"},
      {"g 0100", "g 0100\r\n" + std::string(300, 'R') + "\r\n" + regs + ">", false,
       std::string(128, 'R'), "a long line is kept to its first 128 characters"},
  };
  // Whole, and in pieces that split lines, CR LFs and prompts wherever they fall.
  for (const RunCase& c : cases) {
    for (size_t piece : {std::string::npos, size_t{1}, size_t{3}}) {
      reset_board_run();
      board_run_begin(c.line);
      for (size_t at = 0; at < c.from_board.size(); at += piece)
        take(c.from_board.substr(at, piece));
      EXPECT_EQ(board_running(), c.running) << c.why << ", pieces of " << piece;
      EXPECT_EQ(board_run_stops(), c.running ? 0u : 1u) << c.why << ", pieces of " << piece;
      if (!c.running) {
        EXPECT_EQ(board_run_stop_reason(), c.reason) << c.why << ", pieces of " << piece;
      }
    }
  }
}

TEST(BoardRun, TheAbortGoesOncePerRunAndOnlyWhileRunning) {
  FakeSeams fakes;
  link_open();
  evm_port->flush_transmit();
  fakes.device()->sent().clear();
  EXPECT_FALSE(link_stop_program()) << "at the prompt nothing is running";
  board_run_begin("g 0100");
  EXPECT_TRUE(link_stop_program());
  EXPECT_TRUE(link_stop_program()) << "still running, the abort already sent";
  evm_port->flush_transmit();
  EXPECT_EQ(fakes.device()->sent(), " ") << "one blank, the monitor's abort";
  take("g 0100\r\nABORTED\r\nPC=0116 A=40 X=F6 SP=00FF CC=E0\r\n>");
  EXPECT_FALSE(board_running());
  EXPECT_FALSE(board_run_abort_sent());
  EXPECT_FALSE(link_stop_program());
  board_run_begin("p");
  EXPECT_EQ(board_run_starts(), 2u);
  board_run_forget();
  EXPECT_FALSE(board_running()) << "a lost link forgets the run";
}

TEST(BoardRun, BytesTakenFromTheLinkReachIt) {
  FakeSeams fakes;
  link_open();
  board_run_begin("g 0100");
  fakes.device()->deliver("g 0100\r\nSWI\r\nPC=0102 A=00 X=00 SP=00FF CC=E8\r\n>");
  evm_port->pump();
  uint8_t bytes[256];
  EXPECT_GT(link_poll_chars(evm_port, bytes, sizeof bytes), 0u);
  EXPECT_FALSE(board_running());
  EXPECT_EQ(board_run_stop_reason(), "SWI");
}

}  // namespace
