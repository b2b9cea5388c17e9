// Running the user's program from the monitor: breakpoints, g and p runs, t traces, and the
// lines that report where and why a run stopped.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu05.h"

namespace evm {

// The register line: "PC=0100 A=00 X=00 SP=00FF CC=E8".
std::string register_line(const Registers& regs);

class Breakpoints {
 public:
  static constexpr size_t kMax = 5;

  // Sets a breakpoint at address. True when it is set (also when it already was), false
  // when five others are set.
  bool add(uint16_t address);
  void clear();
  bool contains(uint16_t address) const { return set_[address]; }
  // The breakpoints in the order they were set.
  const std::vector<uint16_t>& addresses() const { return addresses_; }

 private:
  std::vector<uint16_t> addresses_;
  std::bitset<0x10000> set_;
};

class RunControl {
 public:
  RunControl(Cpu05& cpu, const Bus& bus, const Breakpoints& breakpoints)
      : cpu_(cpu), bus_(bus), breakpoints_(breakpoints) {}

  // Starts a run from the current PC that stops at the hits-th breakpoint hit (hits >= 1), or
  // at an SWI, STOP, WAIT or illegal opcode. The first instruction is never a hit.
  void start_run(uint32_t hits);
  // Starts a trace of count instructions (count >= 1); breakpoints do not stop it.
  void start_trace(uint32_t count);

  bool active() const { return kind_ != Kind::kNone; }
  bool tracing() const { return kind_ == Kind::kTrace; }

  // Executes at most budget instructions, and none once the core's cycle count has reached
  // cycle_limit, appending the lines the run sends (a trace's register lines; at the end
  // the stop reason and the register line), each ending CR LF.
  void run_slice(uint32_t budget, uint64_t cycle_limit, std::string& out);
  // Ends the run because a byte came from the line: the reason line and the register line.
  void abort(std::string& out);

 private:
  enum class Kind { kNone, kRun, kTrace };

  void finish(const std::string& reason, std::string& out);
  // Handles a step that did not end with kOk; returns its reason line.
  std::string stop_reason(StepResult result);

  Cpu05& cpu_;
  const Bus& bus_;
  const Breakpoints& breakpoints_;
  Kind kind_ = Kind::kNone;
  uint32_t remaining_ = 0;  // hits to stop at (run) or instructions left (trace)
  bool first_ = false;
};

}  // namespace evm
