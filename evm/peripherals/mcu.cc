/*
 * Steps the CPU and its peripherals on one shared cycle count, which io_ reads by reference. The
 * inline step() runs plain instructions until the count reaches attention(); step_with_care() then
 * syncs the registers and deals, in this order, with a reset, sleep, an interrupt and the next
 * instruction. The sleep state is mirrored by hold_attention(), which sends each step of a
 * sleeping part down the careful path.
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
  // The bus and the CPU are only referenced and may outlive this object, so their pointers into
  // io_ must go.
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
  return asleep() && !wakes() && io_.next_event() == IoRegisters::kNever &&
         io_.reset_cause() == ResetCause::kNone;
}

void Mcu::wake() {
  if (sleep_ == Sleep::kStop) {
    // The start-up time passes with the clocks still stopped, while sync() plays the stimulus due
    // in it: woken at cycle 10000, the part starts its clocks at 14064.
    cpu_.idle(kStopRecoveryCycles);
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

void Mcu::set_map(std::optional<MapPart> part) {
  if (part) {
    map_.emplace(*part);
  } else {
    map_.reset();
  }
  bus_.set_map(map_ ? &*map_ : nullptr);
  // With a map the fast path in step() must be off, as the checks are made only on the careful
  // path.
  io_.always_attend(map_.has_value());
}

BoardStep Mcu::reset_step() {
  last_reset_ = io_.take_reset();
  sleep_ = Sleep::kAwake;
  io_.hold_attention(false);
  if (!reset_runs_) return BoardStep::kReset;
  Registers regs = cpu_.registers();
  regs.sp = 0xFF;
  regs.cc |= kFlagI;
  regs.pc = static_cast<uint16_t>(bus_.peek(kResetVector) << 8 | bus_.peek(kResetVector + 1));
  cpu_.set_registers(regs);
  // Both take the new PC, so a vector that leads to an unused address is reported against that
  // address, not against the program that ran before the reset.
  last_pc_ = next_pc_ = regs.pc;
  return BoardStep::kInterrupt;
}

bool Mcu::broke_map(const Registers& before) {
  bool wrote_stack_bottom = false;
  const WriteFault write = bus_.end_checks(&wrote_stack_bottom);
  if (write.region != Region::kRam) {
    fault_ = {
        write.region == Region::kRom ? MapFault::Kind::kRomWrite : MapFault::Kind::kUnusedWrite,
        write.address, before.pc};
    return true;
  }
  // A push moves SP down; one that wrapped from $C0 leaves it above where it was.
  if (wrote_stack_bottom && cpu_.registers().sp > before.sp) {
    // SP $C0 before and $FF after is a wrap. Both tests are needed: an RTS raises SP without a
    // push, and a plain store to $00C0 leaves SP as it was.
    fault_ = {MapFault::Kind::kStackWrap, 0x00C0, before.pc};
    return true;
  }
  last_pc_ = before.pc;
  next_pc_ = cpu_.registers().pc;
  return false;
}

BoardStep Mcu::run_instruction() {
  if (!map_) return executed(cpu_.step());
  const Registers before = cpu_.registers();
  if (bus_.region(before.pc) == Region::kUnused) {
    // A PC the monitor set (a run's start) came from no instruction.
    fault_ = {MapFault::Kind::kFetch, before.pc, before.pc == next_pc_ ? last_pc_ : before.pc};
    return BoardStep::kMapFault;
  }
  bus_.begin_checks();
  const StepResult result = cpu_.step();
  if (broke_map(before)) return BoardStep::kMapFault;
  return executed(result);
}

BoardStep Mcu::enter_interrupt(uint16_t vector) {
  const Registers before = cpu_.registers();
  bus_.begin_checks();
  cpu_.take_interrupt(vector);
  if (map_ && broke_map(before)) return BoardStep::kMapFault;
  return BoardStep::kInterrupt;
}

BoardStep Mcu::step_with_care(uint64_t cycle_limit) {
  io_.sync(cpu_.cycles());
  if (io_.reset_cause() != ResetCause::kNone) return reset_step();
  if (sleep_ != Sleep::kAwake) {
    if (!wakes()) {
      // At cycle 1000, with the next event at 5000 and a limit of 3000, the part idles to 3000 and
      // returns kAsleep.
      const uint64_t until = std::min(io_.next_event(), cycle_limit);
      if (until == IoRegisters::kNever) return BoardStep::kSleepsForever;
      if (until > cpu_.cycles()) {
        cpu_.idle(until - cpu_.cycles());
        io_.sync(cpu_.cycles());
      }
      if (io_.reset_cause() != ResetCause::kNone) return reset_step();
      if (!wakes()) return BoardStep::kAsleep;
    }
    wake();
  }
  if (io_.requests_interrupt() && (cpu_.registers().cc & kFlagI) == 0) {
    // This is read before irq_taken() clears the latch; otherwise an edge-only request would
    // vanish before the vector is chosen.
    const bool irq = io_.irq_requested();
    if (irq) io_.irq_taken();
    return enter_interrupt(irq                     ? kIrqVector
                           : io_.timer_requested() ? kTimerVector
                           : io_.sci_requested()   ? kSciVector
                                                   : kSpiVector);
  }
  return run_instruction();
}

}  // namespace evm
