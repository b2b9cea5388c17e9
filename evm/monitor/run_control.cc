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
  out += reason + "\r\n" + register_line(cpu_.registers()) + "\r\n";
  kind_ = Kind::kNone;
}

std::string RunControl::stop_reason(StepResult result) {
  switch (result) {
    case StepResult::kSwi:
      // The monitor owns SWI: it takes the frame back, leaving PC after the SWI.
      cpu_.pull_interrupt_frame();
      return "SWI";
    case StepResult::kStop:
      return "STOP";
    case StepResult::kWait:
      return "WAIT";
    // An illegal opcode leaves PC on it, so the byte there is the one to report.
    case StepResult::kIllegal:
      return "ILLEGAL OPCODE "s + hex2(bus_.peek(cpu_.registers().pc));
    case StepResult::kOk:
      break;
  }
  return "";
}

void RunControl::run_slice(uint32_t budget, uint64_t cycle_limit, std::string& out) {
  for (uint32_t done = 0; done < budget && active() && cpu_.cycles() < cycle_limit; ++done) {
    const uint16_t pc = cpu_.registers().pc;
    if (kind_ == Kind::kRun && !first_ && breakpoints_.contains(pc) && --remaining_ == 0) {
      finish("BREAKPOINT", out);
      return;
    }
    first_ = false;
    const StepResult result = cpu_.step();
    if (result != StepResult::kOk) {
      finish(stop_reason(result), out);
      return;
    }
    if (kind_ == Kind::kTrace) {
      out += register_line(cpu_.registers()) + "\r\n";
      if (--remaining_ == 0) kind_ = Kind::kNone;
    }
  }
}

void RunControl::abort(std::string& out) { finish("ABORTED", out); }

}  // namespace evm
