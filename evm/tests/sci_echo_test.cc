// The SCI echo of examples/echo.asm on the real evmsim, its SCI's line on a pseudo-terminal
// (--sci) or TCP (--sci-tcp): bytes come back whole and no sooner than their frames allow,
// from a test's terminal and from picocom; a flood meets a firmware too slow for it with
// the overrun of the part, in bounded memory; and the trace holds an echoed byte's frames
// bit by bit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sigrok_wave.h"
#include "support/evmsim_process.h"

extern char** environ;

namespace evm::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view kPrompt = "\r\n>";
const std::string kEcho = EVM_EXAMPLES_DIR "/echo.mot";
// At 9615 baud a frame of 10 bits is 2080 bus cycles, 1.04 ms at 2 MHz.
constexpr auto kFrame = std::chrono::microseconds(1040);

// A board running the echo, with the SCI's line on a terminal linked from the folder.
struct EchoBoard {
  EvmsimProcess board;
  LineClient monitor;
  LineClient sci;

  explicit EchoBoard(std::vector<std::string> extra = {})
      : board([&] {
          std::vector<std::string> args = {"--link", "LINK", "--baud", "0",
                                           "--load", kEcho,  "--sci",  "FOLDER/sci"};
          args.insert(args.end(), extra.begin(), extra.end());
          return args;
        }()) {}

  std::string sci_path() const { return board.folder() + "/sci"; }

  // Starts the program at $0100 and opens the SCI's line; false when either fails.
  bool run(uint16_t start = 0x0100) {
    if (!board.wait_for_link() || !board.wait_for_link(sci_path())) return false;
    if (!monitor.open_terminal(board.link_path()) || !sci.open_terminal(sci_path())) return false;
    char command[16];
    std::snprintf(command, sizeof command, "g %X\r", start);
    return monitor.exchange(command, "\r\n") == std::string(command) + "\n";
  }
};

TEST(SciEcho, BytesComeBackWholeAndNoSoonerThanTheirFrames) {
  EchoBoard echo;
  ASSERT_TRUE(echo.run());
  ASSERT_EQ(echo.sci.exchange("A", "A"), "A");
  // 100 bytes at once: the line takes them one frame at a time, and each goes back in a
  // frame of its own.
  std::string sent;
  for (int i = 0; i < 99; ++i) sent += static_cast<char>('a' + i % 26);
  sent += '!';
  const Clock::time_point start = Clock::now();
  echo.sci.send(sent);
  const std::string back = echo.sci.read_until("!", std::chrono::seconds(5));
  const auto took = Clock::now() - start;
  EXPECT_EQ(back, sent);
  std::printf("100 bytes echoed at 9615 baud in %.1f ms (100 frames are %.1f ms)\n",
              std::chrono::duration<double, std::milli>(took).count(),
              std::chrono::duration<double, std::milli>(100 * kFrame).count());
  // The board's clock gives its core up to half a slice (2 ms) ahead of the host.
  EXPECT_GE(took, 100 * kFrame - milliseconds(3));
  EXPECT_EQ(echo.monitor.exchange("x", kPrompt).rfind("ABORTED\r\n", 0), 0u);
  EXPECT_EQ(echo.monitor.exchange("md 80 82\r", kPrompt), "md 80 82\r\n0080 00 65 00\r\n>")
      << "101 bytes echoed, none lost";
}

// A terminal for picocom: its master side, and picocom itself on the slave side.
class Picocom {
 public:
  explicit Picocom(const std::string& port) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd)
      posix_spawn_file_actions_addopen(&actions, fd, slave.c_str(), O_RDWR, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> words = {"picocom", "-b", "9600", "-l", "-x", "20000", port};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "picocom", &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  Picocom(const Picocom&) = delete;
  Picocom& operator=(const Picocom&) = delete;
  ~Picocom() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }
  void type(std::string_view keys) {
    [[maybe_unused]] const ssize_t written = write(master_, keys.data(), keys.size());
  }
  // What picocom shows until it contains text, or the time-out passes.
  std::string read_until(std::string_view text, milliseconds timeout = milliseconds(5000)) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (shown_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      pollfd entry{master_, POLLIN, 0};
      if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) break;
      char buffer[256];
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) break;
      shown_.append(buffer, static_cast<size_t>(count));
    }
    return shown_;
  }
  // Leaves with C-a C-x; its exit status, or -1.
  int quit() {
    type("\x01\x18");
    int status = 0;
    const pid_t pid = pid_;
    pid_ = -1;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string shown_;
};

TEST(SciEcho, WhatIsTypedInPicocomComesBack) {
  EchoBoard echo;
  ASSERT_TRUE(echo.board.wait_for_link());
  ASSERT_TRUE(echo.board.wait_for_link(echo.sci_path()));
  Picocom picocom(echo.sci_path());
  ASSERT_TRUE(picocom.started()) << "picocom is not installed (scripts/install-deps test)";
  ASSERT_NE(picocom.read_until("Terminal ready").find("Terminal ready"), std::string::npos);
  ASSERT_TRUE(echo.monitor.open_terminal(echo.board.link_path()));
  ASSERT_EQ(echo.monitor.exchange("g\r", "\r\n"), "g\r\n");
  picocom.type("hello, board");
  EXPECT_NE(picocom.read_until("hello, board").find("Terminal ready"), std::string::npos);
  EXPECT_NE(picocom.read_until("hello, board").find("hello, board"), std::string::npos);
  EXPECT_EQ(picocom.quit(), 0);
}

// A polled echo at $0300 that waits some 3100 cycles after taking each byte, longer than a
// frame (2080): LDA #$30 STA BAUD; LDA #$0C STA SCCR2 (TE, RE); BRCLR 5,SCSR,* (RDRF);
// LDA SCDR; two rounds of DECX BNE (3072 cycles); BRCLR 7,SCSR,* (TDRE); STA SCDR; BRA.
constexpr uint8_t kSlowEcho[] = {0xA6, 0x30, 0xB7, 0x0D, 0xA6, 0x0C, 0xB7, 0x0F, 0x0B, 0x10,
                                 0xFD, 0xB6, 0x11, 0xAE, 0x00, 0x5A, 0x26, 0xFD, 0x5A, 0x26,
                                 0xFD, 0x0F, 0x10, 0xFD, 0xB7, 0x11, 0x20, 0xEC};

// True when got is what is left of sent after dropping some of its bytes, in order.
bool is_part_of(const std::string& got, const std::string& sent) {
  size_t at = 0;
  for (char c : got) {
    at = sent.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

TEST(SciEcho, AFloodMeetsASlowFirmwareWithTheOverrunInBoundedMemory) {
  EchoBoard echo;
  ASSERT_TRUE(echo.board.wait_for_link());
  ASSERT_TRUE(echo.monitor.open_terminal(echo.board.link_path()));
  std::string poke = "mm 300\r";
  ASSERT_EQ(echo.monitor.exchange(poke, " >"), "mm 300\r\n0300 00 >");
  for (uint8_t byte : kSlowEcho) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x\r", byte);
    echo.monitor.exchange(digits, " >");
  }
  ASSERT_EQ(echo.monitor.exchange(".", kPrompt), "\r\n>");
  ASSERT_TRUE(echo.run(0x0300));
  const long start_kb = echo.board.resident_kb();
  // 1000 bytes at once, the last 20 of values sent nowhere else.
  std::string sent;
  for (int i = 0; i < 980; ++i) sent += static_cast<char>(0x20 + i % 0x60);
  for (int i = 0; i < 20; ++i) sent += static_cast<char>(0xE0 + i);
  echo.sci.send(sent);
  // Once one of the last 20 is back, the line has given the receiver every byte but a few.
  std::string back;
  long peak_kb = start_kb;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (back.find_first_of(sent.substr(980)) == std::string::npos && Clock::now() < deadline) {
    back += echo.sci.read_until(std::string(1, sent.back()), milliseconds(100));
    peak_kb = std::max(peak_kb, echo.board.resident_kb());
  }
  ASSERT_NE(back.find_first_of(sent.substr(980)), std::string::npos) << back.size();
  std::printf(
      "1000 bytes at 9615 baud to a firmware that takes one in 3100 cycles: %zu came "
      "back; evmsim RSS %ld KB at start, %ld KB at most\n",
      back.size(), start_kb, peak_kb);
  EXPECT_TRUE(is_part_of(back, sent)) << "what came back was sent, in order, byte for byte";
  // A byte taken every 2 frames or so: the rest were lost to the overrun.
  EXPECT_GT(back.size(), 400u);
  EXPECT_LT(back.size(), 750u);
  EXPECT_LT(peak_kb - start_kb, 1024) << "nothing of the flood waits in evmsim";
}

// Stops the echo (the abort, unless it has stopped) and reads its counters: COUNT ($0080)
// and LOST ($0082).
std::pair<unsigned, unsigned> echo_counters(LineClient& monitor, bool running = true) {
  if (running) monitor.exchange("x", kPrompt);
  const std::string dump = monitor.exchange("md 80 83\r", kPrompt);
  std::smatch match;
  static const std::regex kCounts(
      R"(0080 ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}))");
  if (!std::regex_search(dump, match, kCounts)) {
    ADD_FAILURE() << dump;
    return {0, 0};
  }
  const auto byte = [&match](int i) { return std::stoul(match[i].str(), nullptr, 16); };
  return {static_cast<unsigned>(byte(1) << 8 | byte(2)),
          static_cast<unsigned>(byte(3) << 8 | byte(4))};
}

// The example's own interrupt routine, slowed with DELAY ($0084) 3 to about 2.2 frames a
// byte (3 x 1536 bus cycles of spinning): of bytes sent back to back it takes one, the
// next one or two complete while RDRF is still set and are lost (OR), and it takes the
// next. What comes back is every 2nd or 3rd byte sent, and LOST counts the bytes that
// came with OR set: those with a gap after them.
TEST(SciEcho, TheSlowedRoutineLosesTheBytesThePartWould) {
  EchoBoard echo;
  ASSERT_TRUE(echo.board.wait_for_link());
  ASSERT_TRUE(echo.board.wait_for_link(echo.sci_path()));
  ASSERT_TRUE(echo.monitor.open_terminal(echo.board.link_path()));
  ASSERT_TRUE(echo.sci.open_terminal(echo.sci_path()));
  ASSERT_EQ(echo.monitor.exchange("mm 84\r", " >"), "mm 84\r\n0084 00 >");
  echo.monitor.exchange("03\r", " >");
  ASSERT_EQ(echo.monitor.exchange(".", kPrompt), "\r\n>");
  ASSERT_EQ(echo.monitor.exchange("g 100\r", "\r\n"), "g 100\r\n");
  const long start_kb = echo.board.resident_kb();
  std::string flood;
  for (int i = 0; i < 1000; ++i) flood.push_back(static_cast<char>(i & 0xFF));
  echo.sci.send(flood);
  // Bytes come back until the last one taken has: byte 998 or 999, or byte 997 when 999
  // is lost (its echo would follow 997's within three frames).
  std::string back;
  unsigned index = 0;
  std::vector<unsigned> gaps;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  Clock::time_point last_chance = Clock::time_point::max();
  while (index < 998 && Clock::now() < deadline && Clock::now() < last_chance) {
    if (index == 997 && last_chance == Clock::time_point::max()) {
      last_chance = Clock::now() + 10 * kFrame + milliseconds(50);
    }
    // No three bytes $FF come back in a row: this reads what comes in 200 ms.
    for (char c : echo.sci.read_until("\xFF\xFF\xFF", milliseconds(200))) {
      if (back.empty()) {
        EXPECT_EQ(c, 0) << "the first byte is taken";
      } else {
        const unsigned gap = static_cast<uint8_t>(c - back.back());
        gaps.push_back(gap);
        index += gap;
      }
      back.push_back(c);
    }
  }
  ASSERT_GE(index, 997u) << back.size() << " bytes came back";
  EXPECT_LE(index, 999u);
  // The terminal may pass the first bytes on in pieces, so the second can come after a
  // pause and be taken whole; from then on the line is full and runs back to back.
  ASSERT_FALSE(gaps.empty());
  EXPECT_TRUE(gaps[0] >= 1 && gaps[0] <= 3) << "a first gap of " << gaps[0];
  for (size_t i = 1; i < gaps.size(); ++i) {
    EXPECT_TRUE(gaps[i] == 2 || gaps[i] == 3)
        << "a gap of " << gaps[i] << " after " << i << " bytes";
  }
  const auto with_loss_after = static_cast<unsigned>(
      std::count_if(gaps.begin(), gaps.end(), [](unsigned gap) { return gap >= 2; }) +
      (index < 999 ? 1 : 0));
  EXPECT_LT(echo.board.resident_kb() - start_kb, 1024) << "nothing of the flood waits in evmsim";
  const auto [count, lost] = echo_counters(echo.monitor);
  EXPECT_EQ(count, back.size());
  EXPECT_EQ(lost, with_loss_after);
}

// The abort typed on a 9600-baud monitor line while the echo is busy with 300 bytes: the
// board's time stands still while the monitor has control, the SCI with it, so no byte is
// lost to overrun however long the stop lasts; g goes on and the rest come back whole.
TEST(SciEcho, TheSciHoldsStillWhileTheMonitorHasControl) {
  EchoBoard echo({"--baud", "9600"});
  ASSERT_TRUE(echo.run());
  std::string text;
  for (int i = 0; i < 299; ++i) text.push_back(static_cast<char>('A' + i % 26));
  text += "!";
  echo.sci.send(text);
  std::string back = echo.sci.read_count(40);
  ASSERT_EQ(back.rfind(text.substr(0, 40), 0), 0u);
  EXPECT_NE(echo.monitor.exchange("x", kPrompt).find("ABORTED"), std::string::npos);
  const auto [taken, lost_then] = echo_counters(echo.monitor, false);
  EXPECT_LT(taken, text.size()) << "stopped within the stream";
  EXPECT_EQ(lost_then, 0u);
  ASSERT_EQ(echo.monitor.exchange("g\r", "\r\n"), "g\r\n");
  back += echo.sci.read_until("!");
  EXPECT_EQ(back, text);
  EXPECT_EQ(echo_counters(echo.monitor), std::make_pair(300u, 0u));
}

// At --clock 0 the board's time runs as fast as the host allows, and the SCI's line with
// it: 2000 bytes come back whole (the echo keeps up in board time) in well under the 2 s
// their frames take at the default clock. An instrumented, unoptimised evmsim spends
// more host time on the echo's instructions than the frames would take, so there only the
// bytes are checked.
TEST(SciEcho, AtClockZeroTheLineIsNotPaced) {
  EchoBoard echo({"--clock", "0"});
  ASSERT_TRUE(echo.run());
  std::string text;
  for (int i = 0; i < 2000; ++i) text.push_back(static_cast<char>('a' + i % 26));
  text += "!";
  [[maybe_unused]] const Clock::time_point start = Clock::now();
  echo.sci.send(text);
#ifdef EVMSIM_INSTRUMENTED
  // Unoptimised and instrumented, the board's peripherals cost many times their host time
  // at every cycle: the bytes may take longer than the usual bound to come back.
  EXPECT_EQ(echo.sci.read_until("!", std::chrono::milliseconds(60000)), text);
#else
  EXPECT_EQ(echo.sci.read_until("!"), text);
  EXPECT_LT(Clock::now() - start, 1000 * kFrame);
#endif
  EXPECT_EQ(echo_counters(echo.monitor), std::make_pair(2001u, 0u));
}

TEST(SciEcho, TheTraceShowsAnEchoedBytesFramesBitByBitThroughSigrok) {
  // At the board's own clock: unpaced, a WAIT loop runs the board's time far ahead, and
  // the dump's reader would make a sample of every cycle of it.
  EchoBoard echo({"--trace", "FOLDER/echo.vcd"});
  ASSERT_TRUE(echo.run());
  // $55 alternates: every one of its 10 bits changes the line.
  ASSERT_EQ(echo.sci.exchange("U", "U"), "U");
  ASSERT_EQ(echo.board.stop(SIGTERM), 0);
  const std::string trace = echo.board.folder() + "/echo.vcd";
  for (const char* pin : {"PD0", "PD1"}) {
    const Wave wave = wave_through_sigrok(trace, pin);
    ASSERT_EQ(wave.changes.size(), 10u) << pin << ": start bit, 8 data bits, stop bit";
    for (size_t i = 1; i < wave.changes.size(); ++i) {
      // 208 bus cycles at 2 MHz: the trace is in true time, so sigrok shows 104 us.
      EXPECT_DOUBLE_EQ(wave.microseconds(wave.changes[i] - wave.changes[i - 1]), 104.0)
          << pin << " bit " << i;
    }
  }
  const Wave received = wave_through_sigrok(trace, "PD0");
  const Wave sent = wave_through_sigrok(trace, "PD1");
  EXPECT_GE(sent.microseconds(sent.changes.front()),
            received.microseconds(received.changes.back()) + 104.0)
      << "the echo starts after the received stop bit";
}

TEST(SciEcho, OnTcpOneClientAtATimeHasTheLine) {
  EvmsimProcess board(
      {"--link", "LINK", "--baud", "0", "--load", kEcho, "--sci-tcp", "127.0.0.1:0"});
  const std::string line = board.first_error_line();
  const std::string prefix = "evmsim: SCI listening on ";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  ASSERT_TRUE(board.wait_for_link());
  LineClient monitor;
  ASSERT_TRUE(monitor.open_terminal(board.link_path()));
  ASSERT_EQ(monitor.exchange("g\r", "\r\n"), "g\r\n");
  LineClient first;
  ASSERT_TRUE(first.connect_tcp(line.substr(prefix.size())));
  EXPECT_EQ(first.exchange("tcp", "tcp"), "tcp");
  LineClient second;
  ASSERT_TRUE(second.connect_tcp(line.substr(prefix.size())));
  bool clean = false;
  EXPECT_EQ(second.read_to_end(&clean), "SCI LINE IN USE BY ANOTHER CONNECTION\r\n");
  EXPECT_EQ(first.exchange("!", "!"), "!") << "the first keeps the line";
}

}  // namespace
}  // namespace evm::testing
