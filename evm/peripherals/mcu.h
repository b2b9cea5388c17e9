// The part as a whole: the CPU05 core stepped together with its registers at $0000-$001F.
// Between instructions it runs the peripherals' events that are due and takes a requested
// interrupt when I is clear (IRQ, then the timer, then the SCI); WAIT sleeps with the
// timer running until any interrupt is requested, STOP stops the timer's clock until the
// IRQ line asks, and the part then needs kStopRecoveryCycles for its oscillator to start.
// While asleep the board's time moves on to the next event, never past the caller's limit.
#pragma once

#include <cstdint>

#include "core/bus.h"
#include "core/cpu05.h"
#include "peripherals/io_registers.h"

namespace evm {

inline constexpr uint16_t kIrqVector = 0x1FFA;
inline constexpr uint16_t kTimerVector = 0x1FF8;
inline constexpr uint16_t kSciVector = 0x1FF6;

// What one step of the part did.
enum class BoardStep : uint8_t {
  kExecuted,       // one instruction ran (WAIT and STOP among them)
  kInterrupt,      // an interrupt was taken: the PC is on its routine
  kAsleep,         // asleep in WAIT or STOP; the board's time moved on
  kSleepsForever,  // asleep, and nothing but the monitor can wake it
  kSwi,            // SWI ran
  kIllegal,        // an illegal opcode: nothing ran
};

class Mcu {
 public:
  // The oscillator's start-up time after STOP, in bus cycles.
  static constexpr uint64_t kStopRecoveryCycles = 4064;

  // Attaches the registers to bus, and the IRQ line to the core's BIL and BIH.
  Mcu(Bus& bus, Cpu05& cpu, const IoOptions& options = {});
  Mcu(const Mcu&) = delete;
  Mcu& operator=(const Mcu&) = delete;
  ~Mcu();

  Cpu05& cpu() { return cpu_; }
  const Cpu05& cpu() const { return cpu_; }
  IoRegisters& io() { return io_; }

  // One instruction, interrupt entry or spell of sleep; no sleep goes past cycle_limit.
  BoardStep step(uint64_t cycle_limit) {
    if (!needs_care()) [[likely]] {
      const StepResult result = cpu_.step();
      if (result == StepResult::kOk) [[likely]]
        return BoardStep::kExecuted;
      return executed(result);
    }
    return step_with_care(cycle_limit);
  }

  bool asleep() const { return sleep_ != Sleep::kAwake; }
  // Asleep with nothing to come that could wake it.
  bool sleeps_forever() const;
  // The monitor takes control (the abort): the part leaves WAIT or STOP, its clocks run again.
  void wake_for_monitor();
  // Runs every event up to the board's time now, so that what the monitor reads is current.
  void settle() { io_.sync(cpu_.cycles()); }

 private:
  enum class Sleep : uint8_t { kAwake, kWait, kStop };

  bool needs_care() const { return cpu_.cycles() >= io_.attention(); }
  BoardStep step_with_care(uint64_t cycle_limit);
  BoardStep executed(StepResult result);
  bool wakes() const;
  void wake();

  Bus& bus_;
  Cpu05& cpu_;
  IoRegisters io_;
  Sleep sleep_ = Sleep::kAwake;
};

}  // namespace evm
