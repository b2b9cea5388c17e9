// The blinker of examples/blink.asm on the real evmsim: its trace read back by sigrok-cli
// shows PB0 toggling every 2000 bus cycles; at the default clock the board's time keeps
// pace with the host's at a small share of a core; the abort ends WAIT and STOP at 9600
// baud while the board is busy; a stimulus file's IRQ edge ends STOP.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sigrok_wave.h"
#include "support/evmsim_process.h"

using namespace std::string_literals;

namespace evm::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;

constexpr std::string_view kPrompt = "\r\n>";
constexpr std::string_view kSubPrompt = " >";
const std::string kBlink = EVM_EXAMPLES_DIR "/blink.mot";
// The timer routine, as the vector at $1FF8 in blink.mot says.
constexpr const char* kTimerVectorRecord = "S1051FF80129B9";
constexpr const char* kTimerRoutine = "129";

#ifdef EVMSIM_INSTRUMENTED
constexpr double kHostShare = 0.50;
#else
constexpr double kHostShare = 0.10;
#endif

void pause_for(std::chrono::milliseconds span) { poll(nullptr, 0, static_cast<int>(span.count())); }

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(BlinkExample, AtClockZeroTheTraceShowsPb0ToggleEvery2000BusCyclesThroughSigrok) {
  if (!have_sigrok()) {
    FAIL() << "sigrok-cli is not installed (scripts/install-deps test installs it)";
  }
  ASSERT_NE(read_file(kBlink).find(kTimerVectorRecord), std::string::npos);
  EvmsimProcess board({"--link", "LINK", "--baud", "0", "--clock", "0", "--load", kBlink, "--trace",
                       "FOLDER/blink.vcd"});
  const std::string trace = board.folder() + "/blink.vcd";
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  // A breakpoint on the routine: g stops at its first run, p 64 at its 101st, 100 ms on.
  ASSERT_EQ(line.exchange("br "s + kTimerRoutine + "\r", kPrompt), "br 129\r\nBR 0129\r\n>");
  EXPECT_NE(line.exchange("g\r", kPrompt).find("BREAKPOINT\r\nPC=0129 "), std::string::npos);
  EXPECT_NE(line.exchange("p 64\r", kPrompt).find("BREAKPOINT\r\nPC=0129 "), std::string::npos);
  ASSERT_EQ(board.stop(SIGTERM), 0);

  const Wave pb0 = wave_through_sigrok(trace, "PB0");
  ASSERT_GE(pb0.changes.size(), 101u) << "PB0 low as an output, then 100 toggles";
  for (size_t i = 2; i < pb0.changes.size(); ++i) {
    EXPECT_EQ(pb0.changes[i] - pb0.changes[i - 1], 2000u) << "toggle " << i;
  }
  EXPECT_GE(pb0.last_stamp, 200000u) << "the dump runs to the end: 100 ms of board time";
  std::printf(
      "blink at --clock 0: %zu changes of PB0, the last at bus cycle %llu, the dump "
      "ends at %llu\n",
      pb0.changes.size(), static_cast<unsigned long long>(pb0.changes.back()),
      static_cast<unsigned long long>(pb0.last_stamp));
}

// At the board's clock the trace is in true time: PB0 toggles every 1.000 ms.
TEST(BlinkExample, AtTheDefaultClockTheTraceShowsPb0ToggleEveryMillisecondThroughSigrok) {
  if (!have_sigrok()) {
    FAIL() << "sigrok-cli is not installed (scripts/install-deps test installs it)";
  }
  EvmsimProcess board(
      {"--link", "LINK", "--baud", "0", "--load", kBlink, "--trace", "FOLDER/blink.vcd"});
  const std::string trace = board.folder() + "/blink.vcd";
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  ASSERT_EQ(line.exchange("br "s + kTimerRoutine + "\r", kPrompt), "br 129\r\nBR 0129\r\n>");
  EXPECT_NE(line.exchange("g\r", kPrompt).find("BREAKPOINT\r\nPC=0129 "), std::string::npos);
  EXPECT_NE(line.exchange("p A\r", kPrompt).find("BREAKPOINT\r\nPC=0129 "), std::string::npos);
  ASSERT_EQ(board.stop(SIGTERM), 0);

  const Wave pb0 = wave_through_sigrok(trace, "PB0");
  ASSERT_GE(pb0.changes.size(), 11u) << "PB0 low as an output, then 10 toggles";
  for (size_t i = 2; i < pb0.changes.size(); ++i) {
    EXPECT_DOUBLE_EQ(pb0.microseconds(pb0.changes[i] - pb0.changes[i - 1]), 1000.0)
        << "toggle " << i;
  }
}

TEST(BlinkExample, AtTheDefaultClockTheBoardKeepsPaceWithTheHostAtASmallShareOfACore) {
  EvmsimProcess board(
      {"--link", "LINK", "--baud", "0", "--load", kBlink, "--trace", "FOLDER/blink.vcd"});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  ASSERT_EQ(line.exchange("g\r", "\r\n"), "g\r\n");
  const Clock::time_point start = Clock::now();
  const auto cpu_before = board.cpu_time();
  pause_for(std::chrono::milliseconds(5000));
  const double share = duration<double>(board.cpu_time() - cpu_before).count() /
                       duration<double>(Clock::now() - start).count();
  ASSERT_EQ(board.stop(SIGTERM), 0);
  const double host = duration<double>(Clock::now() - start).count();
  const std::string dump = read_file(board.folder() + "/blink.vcd");
  const size_t last = dump.rfind('#');
  ASSERT_NE(last, std::string::npos);
  ASSERT_NE(dump.find("$timescale 100 ns $end"), std::string::npos);
  const double board_time = std::stod(dump.substr(last + 1)) / 1e7;  // stamps of 100 ns
  std::printf(
      "blink at 2 MHz: %.4f s of board time in %.4f s of the host's (goal within 2 %%); "
      "evmsim used %.1f %% of a core (goal under %.0f %%)\n",
      board_time, host, 100 * share, 100 * kHostShare);
  EXPECT_NEAR(board_time, host, 0.02 * host);
  EXPECT_LT(share, kHostShare);
}

TEST(BlinkExample, TheAbortEndsWaitAndStopAtNineSixHundredAndThePartThenHoldsStill) {
  EvmsimProcess board({"--link", "LINK", "--baud", "9600", "--load", kBlink});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  ASSERT_EQ(line.exchange("g\r", "\r\n"), "g\r\n");
  pause_for(std::chrono::milliseconds(200));
  const std::string stopped = line.exchange("x", kPrompt);
  EXPECT_EQ(stopped.rfind("ABORTED\r\nPC=", 0), 0u) << stopped;
  const std::string counter = line.exchange("md 18 19\r", kPrompt);
  pause_for(std::chrono::milliseconds(100));
  EXPECT_EQ(line.exchange("md 18 19\r", kPrompt), counter) << "the timer holds still";
  // MS counts the milliseconds the blinker ran: 200 and what the abort took to come.
  const std::string count = line.exchange("md 80 81\r", kPrompt);
  ASSERT_EQ(count.rfind("md 80 81\r\n0080 ", 0), 0u) << count;
  const unsigned ms =
      static_cast<unsigned>(std::stoul(count.substr(15, 2) + count.substr(18, 2), nullptr, 16));
  EXPECT_GE(ms, 190u) << count;
  EXPECT_LT(ms, 2000u) << count;

  // STOP at $0300: the abort ends it too, PC after it and I clear.
  ASSERT_EQ(line.exchange("mm 300\r", kSubPrompt), "mm 300\r\n0300 00 >");
  ASSERT_EQ(line.exchange("8e.", kPrompt), "8e\r\n>");
  ASSERT_EQ(line.exchange("g 300\r", "\r\n"), "g 300\r\n");
  pause_for(std::chrono::milliseconds(100));
  const std::string reply = line.exchange("rd\r", kPrompt);
  EXPECT_EQ(reply.rfind("ABORTED\r\nPC=0301 ", 0), 0u) << reply;
  // The other flags are as the blinker's loop left them where the first abort fell.
  const size_t cc = reply.find("CC=");
  ASSERT_NE(cc, std::string::npos) << reply;
  EXPECT_EQ(std::stoul(reply.substr(cc + 3, 2), nullptr, 16) & 0x08, 0u) << "I clear: " << reply;
}

TEST(BlinkExample, AStimulusIrqEdgeEndsStopAndAFaultyFileIsRefusedWithItsLine) {
  TempFolder folder;
  const std::string stimulus = folder.path() + "/irq.txt";
  std::ofstream(stimulus) << "# IRQ low 0.5 ms into the run\n500us IRQ 0\n";
  EvmsimProcess board({"--link", "LINK", "--baud", "0", "--clock", "0", "--stimulus", stimulus});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  // STOP at $0300; the IRQ routine at $0310 is an SWI back to the monitor.
  line.exchange("bf 300 300 8e\rbf 310 310 83\rbf 1ffa 1ffa 3\rbf 1ffb 1ffb 10\r", "10\r\n>");
  EXPECT_EQ(line.exchange("g 300\r", kPrompt),
            "g 300\r\nSWI\r\nPC=0311 A=00 X=00 SP=00FA CC=E8\r\n>")
      << "the IRQ woke the part out of STOP and its routine ran";

  std::ofstream(stimulus) << "1000 IRQ 0\n500 IRQ 1\n";
  EvmsimProcess refused({"--link", "LINK", "--stimulus", stimulus});
  EXPECT_EQ(refused.first_error_line(),
            "evmsim: " + stimulus + ": line 2: time 500 is before the line above");
  EXPECT_EQ(refused.stop(0), 1) << "it ends of itself (signal 0 only waits)";
}

}  // namespace
}  // namespace evm::testing
