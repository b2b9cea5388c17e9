#include "monitor/run_control.h"

#include "core/hex_text.h"

namespace evm {

using namespace std::string_literals;

std::string register_line(const Registers& regs) {
  return "PC="s + hex4(regs.pc) + " A=" + hex2(regs.a) + " X=" + hex2(regs.x) +
         " SP=" + hex4(regs.sp) + " CC=" + hex2(regs.cc);
}

bool Breakpoints::add(uint16_t address) {
  if (set_[address]) return true;
  if (addresses_.size() >= kMax) return false;
  addresses_.push_back(address);
  set_[address] = true;
  return true;
}

void Breakpoints::clear() {
  addresses_.clear();
  set_.reset();
}

std::string reset_reason(ResetCause cause) {
  switch (cause) {
    case ResetCause::kCop:
      return "COP RESET";
    case ResetCause::kClockMonitor:
      return "CLOCK MONITOR RESET";
    default:
      return "RESET";
  }
}

std::string map_fault_reason(const MapFault& fault) {
  static constexpr const char* kWhat[] = {"ILLEGAL ROM WRITE ", "ILLEGAL UNUSED WRITE ",
                                          "ILLEGAL FETCH ", "ILLEGAL STACK WRAP "};
  return kWhat[static_cast<unsigned>(fault.kind)] + hex4(fault.address) + " AT " + hex4(fault.pc);
}

void RunControl::start_run(uint32_t hits) {
  kind_ = Kind::kRun;
  remaining_ = hits;
  first_ = true;
}

void RunControl::start_trace(uint32_t count) {
  kind_ = Kind::kTrace;
  remaining_ = count;
}

void RunControl::finish(const std::string& reason, std::string& out) {
  mcu_.settle();
  out += reason + "\r\n" + register_line(cpu_.registers()) + "\r\n";
  kind_ = Kind::kNone;
}

std::string RunControl::stop_reason(BoardStep step) {
  if (step == BoardStep::kSwi) {
    // The monitor owns SWI: it takes the frame back, leaving PC after the SWI.
    cpu_.pull_interrupt_frame();
    return "SWI";
  }
  if (step == BoardStep::kReset) return reset_reason(mcu_.reset_cause());
  if (step == BoardStep::kMapFault) return map_fault_reason(mcu_.map_fault());
  // An illegal opcode leaves PC on it, so the byte there is the one to report.
  return "ILLEGAL OPCODE "s + hex2(bus_.peek(cpu_.registers().pc));
}

// A step that is not an instruction run to its end: true when it ends the slice (the run
// ended, or the part sleeps with nothing to wake it).
bool RunControl::ends_slice(BoardStep step, std::string& out) {
  if (step == BoardStep::kSwi || step == BoardStep::kIllegal || step == BoardStep::kReset ||
      step == BoardStep::kMapFault) {
    finish(stop_reason(step), out);
    return true;
  }
  return step == BoardStep::kSleepsForever;
}

void RunControl::run_slice(uint32_t budget, uint64_t cycle_limit, std::string& out) {
  if (kind_ == Kind::kRun) return run_slice_to_breakpoint(budget, cycle_limit, out);
  for (uint32_t done = 0; done < budget && active() && cpu_.cycles() < cycle_limit; ++done) {
    const BoardStep step = mcu_.step(cycle_limit);
    if (step != BoardStep::kExecuted) {
      if (ends_slice(step, out)) return;
      continue;
    }
    out += register_line(cpu_.registers()) + "\r\n";
    if (--remaining_ == 0) kind_ = Kind::kNone;
  }
}

// The loop of g and p, kept small: it runs most of the board's instructions.
void RunControl::run_slice_to_breakpoint(uint32_t budget, uint64_t cycle_limit, std::string& out) {
  uint32_t done = 0;
  if (first_ && budget > 0 && cpu_.cycles() < cycle_limit) {
    first_ = false;
    ++done;
    const BoardStep step = mcu_.step(cycle_limit);
    if (step != BoardStep::kExecuted && ends_slice(step, out)) return;
  }
  for (; done < budget && cpu_.cycles() < cycle_limit; ++done) {
    if (breakpoints_.contains(cpu_.registers().pc) && !mcu_.asleep() && --remaining_ == 0) {
      finish("BREAKPOINT", out);
      return;
    }
    const BoardStep step = mcu_.step(cycle_limit);
    if (step != BoardStep::kExecuted) [[unlikely]] {
      if (ends_slice(step, out)) return;
    }
  }
}

void RunControl::abort(std::string& out) {
  mcu_.wake_for_monitor();
  finish("ABORTED", out);
}

}  // namespace evm
