/*
 * Joins the CPU core to its registers and handles the steps that the inline path in step() passes
 * on: due events, interrupts and sleep. WAIT and STOP set sleep_ and hold attention, which sends
 * later steps through step_with_care() until a wake releases it. The bus and core are given
 * pointers into io_ and are used again by the destructor, so both must outlive this object.
 */
#include "peripherals/mcu.h"

#include <algorithm>

#include "core/alu.h"

namespace evm {

Mcu::Mcu(Bus& bus, Cpu05& cpu, const IoOptions& options)
    : bus_(bus), cpu_(cpu), io_(cpu.cycle_counter(), options) {
  bus_.attach_io(&io_);
  cpu_.connect_irq_pin(&io_.irq_line_low());
}

Mcu::~Mcu() {
  bus_.attach_io(nullptr);
  cpu_.connect_irq_pin(nullptr);
}

BoardStep Mcu::executed(StepResult result) {
  switch (result) {
    case StepResult::kOk:
      return BoardStep::kExecuted;
    case StepResult::kWait:
      sleep_ = Sleep::kWait;
      io_.hold_attention(true);
      return BoardStep::kExecuted;
    case StepResult::kStop:
      sleep_ = Sleep::kStop;
      io_.hold_attention(true);
      io_.stop_clocks(cpu_.cycles());
      return BoardStep::kExecuted;
    case StepResult::kSwi:
      return BoardStep::kSwi;
    case StepResult::kIllegal:
      return BoardStep::kIllegal;
  }
  return BoardStep::kIllegal;
}

// WAIT ends on any interrupt request, STOP on the IRQ line only (I is clear in both).
bool Mcu::wakes() const {
  return sleep_ == Sleep::kWait ? io_.requests_interrupt() : io_.irq_requested();
}

bool Mcu::sleeps_forever() const {
  return asleep() && !wakes() && io_.next_event() == IoRegisters::kNever;
}

void Mcu::wake() {
  if (sleep_ == Sleep::kStop) {
    cpu_.idle(kStopRecoveryCycles);
    // Runs the events that fell within the recovery time before the clocks start again.
    io_.sync(cpu_.cycles());
    io_.start_clocks(cpu_.cycles());
  }
  sleep_ = Sleep::kAwake;
  io_.hold_attention(false);
}

void Mcu::wake_for_monitor() {
  if (sleep_ == Sleep::kStop) io_.start_clocks(cpu_.cycles());
  sleep_ = Sleep::kAwake;
  io_.hold_attention(false);
}

BoardStep Mcu::step_with_care(uint64_t cycle_limit) {
  io_.sync(cpu_.cycles());
  if (sleep_ != Sleep::kAwake) {
    if (!wakes()) {
      const uint64_t until = std::min(io_.next_event(), cycle_limit);
      if (until == IoRegisters::kNever) return BoardStep::kSleepsForever;
      // The limit may already have passed; without this test the unsigned subtraction would wrap.
      // With an event at 500 and a limit of 300, the sleep ends at 300.
      if (until > cpu_.cycles()) {
        cpu_.idle(until - cpu_.cycles());
        io_.sync(cpu_.cycles());
      }
      if (!wakes()) return BoardStep::kAsleep;
    }
    wake();
  }
  if (io_.requests_interrupt() && (cpu_.registers().cc & kFlagI) == 0) {
    // Read before irq_taken() clears the latch, or the vector choice below could miss the IRQ.
    const bool irq = io_.irq_requested();
    if (irq) io_.irq_taken();
    cpu_.take_interrupt(irq ? kIrqVector : io_.timer_requested() ? kTimerVector : kSciVector);
    return BoardStep::kInterrupt;
  }
  return executed(cpu_.step());
}

}  // namespace evm
