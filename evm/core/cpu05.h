// The CPU05 core of the 68HC05: registers, the 6-bit stack at $00C0-$00FF, and the
// executor driven by the opcode table.
#pragma once

#include <cstdint>

#include "core/bus.h"
#include "core/execution_record.h"
#include "core/opcode_table.h"

namespace evm {

struct Registers {
  uint16_t pc = 0x0100;
  uint8_t a = 0;
  uint8_t x = 0;
  uint8_t sp = 0xFF;  // low byte of the stack address, always $C0-$FF
  uint8_t cc = 0xE8;

  bool operator==(const Registers&) const = default;
};

// What one step ended with. Anything but kOk stops a run of the board.
enum class StepResult : uint8_t {
  kOk,
  kSwi,      // SWI executed: frame stacked, PC from the SWI vector
  kStop,     // STOP executed: I cleared, PC after it
  kWait,     // WAIT executed: I cleared, PC after it
  kIllegal,  // opcode not defined on the HC05: nothing executed, PC on it
};

inline constexpr uint16_t kSwiVector = 0x1FFC;
// The data sheet gives no cycle count for taking an interrupt; it stacks the same frame as
// SWI, so it is given SWI's 10 cycles.
inline constexpr unsigned kInterruptEntryCycles = 10;

class Cpu05 {
 public:
  explicit Cpu05(Bus& bus) : bus_(bus) {}

  // Puts the registers in their power-up state: PC $0100, A and X $00, SP $FF, CC $E8.
  void power_up() { regs_ = Registers{}; }

  // Executes the instruction at PC and adds its cycles, or reports why it did not run;
  // with a record attached, it counts the instruction there too.
  StepResult step();

  // From now on every instruction and interrupt entry is counted in record; nullptr stops
  // the counting.
  void record_into(ExecutionRecord* record) { record_ = record; }

  const Registers& registers() const { return regs_; }
  // Loads the registers; SP is kept inside the stack page and CC bits 7-5 read as 1.
  void set_registers(const Registers& regs);

  // Cycles executed since construction, the board's time in bus cycles.
  uint64_t cycles() const { return cycles_; }
  // The same count, for a peripheral that must know the time of an access.
  const uint64_t& cycle_counter() const { return cycles_; }
  // Bus cycles that pass with the core asleep in WAIT or STOP.
  void idle(uint64_t cycles) { cycles_ += cycles; }

  // The level of the IRQ pin, read by BIL and BIH, while no pin is connected: high unless set.
  void set_irq_pin_low(bool low) { irq_pin_low_ = low; }
  // From now on BIL and BIH read the level at pin_low (true while the pin is low); nullptr
  // goes back to the level set_irq_pin_low gives.
  void connect_irq_pin(const bool* pin_low) {
    irq_pin_ = pin_low != nullptr ? pin_low : &irq_pin_low_;
  }

  // Takes a hardware interrupt: stacks PCL, PCH, X, A and CC as SWI does, sets I and loads
  // the PC from vector, in kInterruptEntryCycles.
  void take_interrupt(uint16_t vector);

  // Pulls an interrupt frame (CC, A, X, PC) as RTI does, without cycles. The monitor uses it
  // to take the registers back after an SWI of the user's program.
  void pull_interrupt_frame();

 private:
  template <bool kRecorded>
  StepResult execute();
  StepResult recorded_step();
  // The instruction of row, its opcode fetched.
  StepResult run(const OpcodeRow& row);
  [[gnu::always_inline]] uint8_t fetch() { return bus_.read(regs_.pc++); }
  uint16_t fetch_word();
  uint16_t address_of(Mode mode);
  uint8_t operand(Mode mode);
  void push(uint8_t value);
  uint8_t pull();
  void push_word(uint16_t value);
  void branch(bool taken);
  bool condition(Op op) const;
  template <typename Alu>
  void modify(Mode mode, Alu alu);

  Bus& bus_;
  Registers regs_;
  uint64_t cycles_ = 0;
  bool irq_pin_low_ = false;
  const bool* irq_pin_ = &irq_pin_low_;
  ExecutionRecord* record_ = nullptr;
};

}  // namespace evm
