// Running the user's program from the monitor: breakpoints, g and p runs, t traces, and the
// lines that report where and why a run stopped.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu05.h"
#include "peripherals/mcu.h"

namespace evm {

// The register line: "PC=0100 A=00 X=00 SP=00FF CC=E8".
std::string register_line(const Registers& regs);

// The line naming a reset's cause: "COP RESET", "CLOCK MONITOR RESET", "RESET" (the pin).
std::string reset_reason(ResetCause cause);
// The line naming a broken memory map, with the address and the instruction's PC:
// "ILLEGAL ROM WRITE 0120 AT 0105", "ILLEGAL UNUSED WRITE 2000 AT 0105",
// "ILLEGAL FETCH 2000 AT 0105" (the instruction that went there), "ILLEGAL STACK WRAP 00C0
// AT 0105".
std::string map_fault_reason(const MapFault& fault);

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
  RunControl(Mcu& mcu, const Bus& bus, const Breakpoints& breakpoints)
      : mcu_(mcu), cpu_(mcu.cpu()), bus_(bus), breakpoints_(breakpoints) {}

  // Starts a run from the current PC that stops at the hits-th breakpoint hit (hits >= 1), or
  // at an SWI or illegal opcode. The first instruction is never a hit; an interrupt routine's
  // first instruction can be. WAIT and STOP sleep until an interrupt, and the run goes on.
  void start_run(uint32_t hits);
  // Starts a trace of count instructions (count >= 1); breakpoints do not stop it. Taking an
  // interrupt and sleeping are not instructions: the routine's first instruction is traced.
  void start_trace(uint32_t count);

  bool active() const { return kind_ != Kind::kNone; }
  bool tracing() const { return kind_ == Kind::kTrace; }

  // Executes at most budget steps of the part, and none once the core's cycle count has
  // reached cycle_limit (a sleep ends there too), appending the lines the run sends (a trace's
  // register lines; at the end the stop reason and the register line), each ending CR LF.
  void run_slice(uint32_t budget, uint64_t cycle_limit, std::string& out);
  // Ends the run because a byte came from the line: the reason line and the register line.
  // A part asleep in WAIT or STOP wakes for the monitor.
  void abort(std::string& out);
  // True while running, asleep, with nothing to come that could wake the part.
  bool sleeps_forever() const { return active() && mcu_.sleeps_forever(); }

 private:
  enum class Kind { kNone, kRun, kTrace };

  void finish(const std::string& reason, std::string& out);
  void run_slice_to_breakpoint(uint32_t budget, uint64_t cycle_limit, std::string& out);
  bool ends_slice(BoardStep step, std::string& out);
  // Handles a step that ends the run; returns its reason line.
  std::string stop_reason(BoardStep step);

  Mcu& mcu_;
  Cpu05& cpu_;
  const Bus& bus_;
  const Breakpoints& breakpoints_;
  Kind kind_ = Kind::kNone;
  uint32_t remaining_ = 0;  // hits to stop at (run) or instructions left (trace)
  bool first_ = false;
};

}  // namespace evm
