// What the fault-injection tests share: the real program on its pseudo-terminals with a
// scripted monitor (or none) on the line, a look at its memory from /proc, and the
// commands that prove it still answers.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/mode_steps.h"
#include "support/monitor_session.h"

namespace fault {

// A field of /proc/PID/status in kB (VmRSS, VmHWM), or -1 when it cannot be read.
inline long status_kb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// True when the program has a handler of its own for signal_number (SigCgt).
inline bool catches_signal(pid_t pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return (caught >> (signal_number - 1)) & 1;
  }
  return false;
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

}  // namespace fault
