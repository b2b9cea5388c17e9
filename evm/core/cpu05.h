// The CPU05 core of the 68HC05: registers, the 6-bit stack at $00C0-$00FF, and the
// executor driven by the opcode table.
#pragma once

#include <cstdint>

#include "core/bus.h"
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

class Cpu05 {
 public:
  explicit Cpu05(Bus& bus) : bus_(bus) {}

  // Puts the registers in their power-up state: PC $0100, A and X $00, SP $FF, CC $E8.
  void power_up() { regs_ = Registers{}; }

  // Executes the instruction at PC and adds its cycles, or reports why it did not run.
  StepResult step();

  const Registers& registers() const { return regs_; }
  // Loads the registers; SP is kept inside the stack page and CC bits 7-5 read as 1.
  void set_registers(const Registers& regs);

  // Cycles executed since construction.
  uint64_t cycles() const { return cycles_; }

  // The level of the IRQ pin, read by BIL and BIH. The board keeps it high.
  void set_irq_pin_low(bool low) { irq_pin_low_ = low; }

  // Pulls an interrupt frame (CC, A, X, PC) as RTI does, without cycles. The monitor uses it
  // to take the registers back after an SWI of the user's program.
  void pull_interrupt_frame();

 private:
  uint8_t fetch() { return bus_.read(regs_.pc++); }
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
};

}  // namespace evm
