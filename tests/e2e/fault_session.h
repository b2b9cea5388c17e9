// What the fault-injection tests share: the real program on its pseudo-terminals, brought
// into symbolic mode with a scripted monitor (or none) on the line, and a look at its
// memory from /proc.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "symbolic/memory_fake_monitor.h"

namespace fault {

inline constexpr char kSymbolicLine[] = "CNTL_N switches PC to `symbolic' mode.";
inline constexpr char kHelpLine[] = "CNTL_N switches PC to `native' mode.";
inline constexpr char kStrikeAnyKey[] = "Strike any key";

inline int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The parts of a terminal mode that the program changes.
inline bool same_mode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VINTR] == b.c_cc[VINTR] && a.c_cc[VQUIT] == b.c_cc[VQUIT] &&
         a.c_cc[VSUSP] == b.c_cc[VSUSP] && a.c_cc[VMIN] == b.c_cc[VMIN];
}

// A field of /proc/PID/status in kB (VmRSS, VmHWM), or -1 when it cannot be read.
inline long status_kb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Waits for symbolic mode's help screen, striking the key of a missing-symbol-file
// screen on the way; then lets the opening bytes pass.
inline ::testing::AssertionResult reach_symbolic_mode(VokSession& vok, int timeout_ms = 10000) {
  bool shown = vok.wait_until(
      [&] {
        std::string s = vok.screen_text();
        if (s.find(kStrikeAnyKey) != std::string::npos && s.find(kHelpLine) == std::string::npos)
          vok.type(" ");
        return s.find(kHelpLine) != std::string::npos;
      },
      timeout_ms);
  if (!shown) return ::testing::AssertionFailure() << "no help screen:\n" << vok.screen_text();
  vok.settle(100);
  vok.clear_evm_received();
  return ::testing::AssertionSuccess();
}

// Types line and waits for shown in what the program writes from then on (the raw
// output: without an EVM to answer, lines follow one another on a row and wrap).
inline ::testing::AssertionResult answers(VokSession& vok, const std::string& line,
                                          const std::string& shown, int timeout_ms = 5000) {
  size_t from = vok.output().size();
  vok.type(line);
  if (vok.wait_until([&] { return vok.output().find(shown, from) != std::string::npos; },
                     timeout_ms))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no " << shown << " after " << line << "\n"
                                       << vok.screen_text();
}

// Proves the command loop takes a new line: a conversion that needs no EVM answers.
inline ::testing::AssertionResult takes_commands(VokSession& vok, int number) {
  char shown[32];
  std::snprintf(shown, sizeof shown, " = %04X:%04X", static_cast<unsigned>(number >> 16),
                static_cast<unsigned>(number & 0xFFFF));
  return answers(vok, "toh " + std::to_string(number) + "\r", shown);
}

// vok in a folder of its own with the symbols start = 0100 and gain = 0200, and the
// scripted monitor answering on its line.
struct MonitorSession {
  explicit MonitorSession(VokOptions options = {}) {
    folder.write("t.sym", "START 0100\nGAIN 0200\n");
    if (options.working_directory.empty()) options.working_directory = folder.path();
    vok = std::make_unique<VokSession>(options);
    vok->evm_responder = [this](VokSession& session, unsigned char byte) {
      std::string answer = monitor.answer(byte);
      if (!answer.empty()) session.evm_send(answer);
    };
  }
  TempDirectory folder;
  FakeMonitor monitor;
  std::unique_ptr<VokSession> vok;
};

}  // namespace fault
