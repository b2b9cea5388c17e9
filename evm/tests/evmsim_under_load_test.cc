// The real evmsim under load as a board is: a client that floods it and never reads, a
// program that runs at the board's clock, a board that runs on with nobody connected. Each
// test prints its figures.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/cpu05.h"
#include "support/evmsim_process.h"

namespace evm::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kPrompt = "\r\n>";
constexpr std::string_view kSubPrompt = " >";

std::string hex_byte(uint8_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// The share of a core a running program may cost the host: a small fraction for the
// release program; an instrumented, unoptimised build pays many times more per instruction.
#ifdef EVMSIM_INSTRUMENTED
constexpr double kHostShare = 0.50;
#else
constexpr double kHostShare = 0.10;
#endif

// Lets a span of time pass for a measurement or the flood's pace (nothing is waited for).
void pause_for(milliseconds span) { poll(nullptr, 0, static_cast<int>(span.count())); }

TEST(EvmsimUnderLoad, AClientThatFloodsAndNeverReadsKeepsMemoryBoundedAndTheNextLineClean) {
  EvmsimProcess board({"--tcp", "127.0.0.1:0", "--baud", "0"});
  const std::string address = listening_address(board);
  ASSERT_NE(address, "");
  const long start_kb = board.resident_kb();
  long peak_kb = start_kb;
  size_t offered = 0;
  bool full = false;
  double flood_seconds = 0;
  {
    LineClient flood;
    ASSERT_TRUE(flood.connect_tcp(address));
    // "md 0 ffff" (each answer 64 KB of dump) as fast as the line takes it, the board's
    // answers never read, until the line is full both ways: the board has stopped reading
    // because its answers wait, and nothing more is taken for a second. What it holds then
    // is all it can come to hold. Within 30 s: a board that kept reading, or kept
    // answering into memory, grows past the bound long before.
    std::string commands;
    for (int i = 0; i < 1000; ++i) commands += "md 0 ffff\r";
    const Clock::time_point began = Clock::now();
    const Clock::time_point give_up = began + seconds(30);
    Clock::time_point last_taken = began;
    for (int tick = 0; Clock::now() < give_up && Clock::now() - last_taken < seconds(1); ++tick) {
      const size_t taken = flood.offer(commands);
      offered += taken;
      if (taken > 0) {
        last_taken = Clock::now();
      } else {
        pause_for(milliseconds(10));  // the line is full: the board's moment to grow, if it does
      }
      if (tick % 10 == 0) peak_kb = std::max(peak_kb, board.resident_kb());
    }
    peak_kb = std::max(peak_kb, board.resident_kb());
    full = Clock::now() - last_taken >= seconds(1);
    flood_seconds = duration<double>(Clock::now() - began).count();
  }
  std::printf(
      "flood: %zu bytes of commands taken in %.1f s; evmsim RSS %ld KB at start, %ld KB "
      "at most (goal under 32768 KB)\n",
      offered, flood_seconds, start_kb, peak_kb);
  EXPECT_TRUE(full) << "the board went on taking commands whose answers nobody read";
  EXPECT_GT(peak_kb, 0);
  EXPECT_LT(peak_kb, 32 * 1024);
  LineClient next;
  EXPECT_EQ(exchange_when_free(next, address, "rd\r", kPrompt),
            "rd\r\nPC=0100 A=00 X=00 SP=00FF CC=E8\r\n>")
      << "only its own output: nothing of the flood's replies";
  EXPECT_EQ(board.stop(SIGTERM), 0);
}

// LDA #$18; STA $90; L1: LDA #$EA; STA $91; L2: LDX #$1C; L3: DECX; BNE L3; DEC $91;
// BNE L2; DEC $90; BNE L1; SWI -- 16 + 24 * (14 + 234 * (10 + 6 * 28)) = 1,000,000 cycles,
// half a second at 2 MHz.
constexpr uint8_t kDelayLoop[] = {0xA6, 0x18, 0xB7, 0x90, 0xA6, 0xEA, 0xB7, 0x91, 0xAE, 0x1C, 0x5A,
                                  0x26, 0xFD, 0x3A, 0x91, 0x26, 0xF7, 0x3A, 0x90, 0x26, 0xEF, 0x83};

TEST(EvmsimUnderLoad, ADelayLoopTakesItsTimeAtTheDefaultClockAndLittleOfTheHost) {
  Bus bus;
  Cpu05 cpu(bus);
  uint16_t at = 0x0300;
  for (uint8_t byte : kDelayLoop) bus.write(at++, byte);
  cpu.set_registers({0x0300, 0, 0, 0xFF, 0xE8});
  while (cpu.step() == StepResult::kOk) {
  }
  ASSERT_EQ(cpu.cycles(), 1'000'000u) << "the loop's own count, on the core";

  EvmsimProcess board({"--link", "LINK", "--baud", "0"});
  ASSERT_TRUE(board.wait_for_link());
  LineClient line;
  ASSERT_TRUE(line.open_terminal(board.link_path()));
  ASSERT_EQ(line.exchange("mm 300\r", kSubPrompt), "mm 300\r\n0300 00 >");
  for (uint8_t byte : kDelayLoop) line.exchange(hex_byte(byte) + "\r", kSubPrompt);
  ASSERT_EQ(line.exchange(".", kPrompt), "\r\n>");
  // Three runs, and the median is judged: one run that a loaded host held back is not the
  // board's clock.
  std::vector<double> took;
  duration<double> used{0};
  duration<double> elapsed{0};
  for (int run = 0; run < 3; ++run) {
    const auto cpu_before = board.cpu_time();
    const Clock::time_point start = Clock::now();
    const std::string reply = line.exchange("g 300\r", kPrompt);
    const duration<double> span = Clock::now() - start;
    used += board.cpu_time() - cpu_before;
    elapsed += span;
    took.push_back(span.count());
    EXPECT_EQ(reply, "g 300\r\nSWI\r\nPC=0316 A=EA X=00 SP=00FF CC=EA\r\n>");
  }
  std::sort(took.begin(), took.end());
  std::printf(
      "delay loop of 1000000 cycles at 2 MHz: %.4f s median of %.4f, %.4f, %.4f (goal "
      "0.5 s +- 2 %%); evmsim used %.1f %% of a core meanwhile (goal under %.0f %%)\n",
      took[1], took[0], took[1], took[2], 100 * used.count() / elapsed.count(), 100 * kHostShare);
  EXPECT_NEAR(took[1], 0.5, 0.01);
  EXPECT_LT(used.count() / elapsed.count(), kHostShare);
}

// A program left running (BRA * at $0400) with nobody at the other end of the line: the
// board runs on, at its clock's pace, and the next comer can stop it.
TEST(EvmsimUnderLoad, ARunningProgramGoesOnAtItsPaceWithNobodyConnected) {
  for (const bool tcp : {false, true}) {
    EvmsimProcess board(tcp ? std::vector<std::string>{"--tcp", "127.0.0.1:0", "--baud", "0"}
                            : std::vector<std::string>{"--link", "LINK", "--baud", "0"});
    const std::string address = tcp ? listening_address(board) : "";
    ASSERT_TRUE(tcp ? !address.empty() : board.wait_for_link());
    const auto connect = [&](LineClient& line) {
      return tcp ? line.connect_tcp(address) : line.open_terminal(board.link_path());
    };
    {
      LineClient line;
      ASSERT_TRUE(connect(line));
      ASSERT_EQ(line.exchange("bf 400 400 20\rbf 401 401 fe\r", "fe\r\n>"),
                "bf 400 400 20\r\n>bf 401 401 fe\r\n>");
      ASSERT_EQ(line.exchange("g 400\r", "\r\n"), "g 400\r\n");
    }
    const auto cpu_before = board.cpu_time();
    const Clock::time_point start = Clock::now();
    pause_for(milliseconds(1000));
    const double share = duration<double>(board.cpu_time() - cpu_before).count() /
                         duration<double>(Clock::now() - start).count();
    std::printf(
        "BRA * at 2 MHz with nobody on the %s: evmsim used %.1f %% of a core (goal "
        "under %.0f %%)\n",
        tcp ? "TCP port" : "pseudo-terminal", 100 * share, 100 * kHostShare);
    EXPECT_LT(share, kHostShare);
    LineClient next;
    ASSERT_TRUE(connect(next));
    EXPECT_EQ(next.exchange("x", kPrompt), "ABORTED\r\nPC=0400 A=00 X=00 SP=00FF CC=E8\r\n>")
        << (tcp ? "TCP" : "pseudo-terminal") << ": the program was still running";
  }
}

}  // namespace
}  // namespace evm::testing
