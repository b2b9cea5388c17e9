// The part as a whole: the CPU05 core stepped together with its registers at $0000-$001F.
// Between instructions it runs the peripherals' events that are due and takes a requested
// interrupt when I is clear (IRQ, then the timer, the SCI, the SPI); WAIT sleeps with the
// timer running until any interrupt is requested, STOP stops the timer's clock until the
// IRQ line asks, and the part then needs kStopRecoveryCycles for its oscillator to start.
// While asleep the board's time moves on to the next event, never past the caller's limit.
//
// A reset (the stimulus's RESET pulse, a COP time-out, the clock monitor) puts the registers
// at $0000-$001F in their reset state; the part then either runs its reset vector ($1FFE),
// SP $FF and I set, as it would with no monitor (set_reset_runs), or stops, the CPU's
// registers left where the program was, for the monitor to report the reset.
//
// With a memory map (set_map) every instruction is checked: a fetch from an unused address
// stops before the instruction runs, a write to ROM or to an unused address (refused: the
// byte stays) and a push at $00C0 that wraps SP to $FF stop after it.
#pragma once

#include <cstdint>
#include <optional>

#include "core/bus.h"
#include "core/cpu05.h"
#include "core/memory_map.h"
#include "peripherals/io_registers.h"

namespace evm {

inline constexpr uint16_t kIrqVector = 0x1FFA;
inline constexpr uint16_t kTimerVector = 0x1FF8;
inline constexpr uint16_t kSciVector = 0x1FF6;
inline constexpr uint16_t kSpiVector = 0x1FF4;
inline constexpr uint16_t kResetVector = 0x1FFE;

// What one step of the part did.
enum class BoardStep : uint8_t {
  kExecuted,       // one instruction ran (WAIT and STOP among them)
  kInterrupt,      // an interrupt was taken: the PC is on its routine
  kAsleep,         // asleep in WAIT or STOP; the board's time moved on
  kSleepsForever,  // asleep, and nothing but the monitor can wake it
  kSwi,            // SWI ran
  kIllegal,        // an illegal opcode: nothing ran
  kReset,          // the part reset and stops (reset_cause() says why)
  kMapFault,       // the memory map was broken (map_fault() says how)
};

// How a program broke the memory map.
struct MapFault {
  enum class Kind : uint8_t { kRomWrite, kUnusedWrite, kFetch, kStackWrap };
  Kind kind = Kind::kFetch;
  uint16_t address = 0;  // the address written or fetched ($00C0 for the stack)
  uint16_t pc = 0;       // the instruction that wrote, pushed, or went to the address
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

  // Holds programs to part's memory map from now on; nullopt for the EVM's emulation RAM.
  void set_map(std::optional<MapPart> part);
  // A reset runs the reset vector (true) or stops the run (false, the default).
  void set_reset_runs(bool runs) { reset_runs_ = runs; }
  // What the last kReset and kMapFault steps were.
  ResetCause reset_cause() const { return last_reset_; }
  const MapFault& map_fault() const { return fault_; }

 private:
  enum class Sleep : uint8_t { kAwake, kWait, kStop };

  bool needs_care() const { return cpu_.cycles() >= io_.attention(); }
  BoardStep step_with_care(uint64_t cycle_limit);
  BoardStep executed(StepResult result);
  bool wakes() const;
  void wake();
  BoardStep reset_step();
  // The instruction at PC, or the interrupt entry to vector, checked against the map.
  BoardStep run_instruction();
  BoardStep enter_interrupt(uint16_t vector);
  // After a checked step from before: true when it broke the map (fault_ is filled).
  bool broke_map(const Registers& before);

  Bus& bus_;
  Cpu05& cpu_;
  IoRegisters io_;
  Sleep sleep_ = Sleep::kAwake;
  std::optional<MemoryMap> map_;
  bool reset_runs_ = false;
  ResetCause last_reset_ = ResetCause::kNone;
  MapFault fault_;
  uint16_t last_pc_ = 0;  // with a map: the last instruction run,
  uint16_t next_pc_ = 0;  // and the PC it left
};

}  // namespace evm
