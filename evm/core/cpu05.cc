#include "core/cpu05.h"

#include "core/alu.h"

namespace evm {

// The helpers of step are kept inside it: the bus's check for the register page makes each
// of them look too large to the compiler's own judgement.
void Cpu05::set_registers(const Registers& regs) {
  regs_ = regs;
  regs_.sp = static_cast<uint8_t>(0xC0 | (regs.sp & 0x3F));
  regs_.cc = static_cast<uint8_t>(regs.cc | kCcFixedBits);
}

[[gnu::always_inline]] inline uint16_t Cpu05::fetch_word() {
  const uint8_t high = fetch();
  return static_cast<uint16_t>(high << 8 | fetch());
}

[[gnu::always_inline]] inline uint16_t Cpu05::address_of(Mode mode) {
  switch (mode) {
    case Mode::kDir:
      return fetch();
    case Mode::kExt:
      return fetch_word();
    case Mode::kIx:
      return regs_.x;
    // The 8-bit offset is added without wrapping to 8 bits, so IX1 reaches $01FE.
    case Mode::kIx1:
      return static_cast<uint16_t>(regs_.x + fetch());
    case Mode::kIx2:
      return static_cast<uint16_t>(regs_.x + fetch_word());
    default:
      return 0;  // the table gives no other memory mode
  }
}

[[gnu::always_inline]] inline uint8_t Cpu05::operand(Mode mode) {
  return mode == Mode::kImm ? fetch() : bus_.read(address_of(mode));
}

// The stack pointer has six variable bits: the stack wraps inside $00C0-$00FF.
[[gnu::always_inline]] inline void Cpu05::push(uint8_t value) {
  bus_.write(regs_.sp, value);
  regs_.sp = static_cast<uint8_t>(0xC0 | ((regs_.sp - 1) & 0x3F));
}

[[gnu::always_inline]] inline uint8_t Cpu05::pull() {
  regs_.sp = static_cast<uint8_t>(0xC0 | ((regs_.sp + 1) & 0x3F));
  return bus_.read(regs_.sp);
}

// Low byte first, so the high byte ends up at the lower address.
[[gnu::always_inline]] inline void Cpu05::push_word(uint16_t value) {
  push(static_cast<uint8_t>(value));
  push(static_cast<uint8_t>(value >> 8));
}

[[gnu::always_inline]] inline void Cpu05::branch(bool taken) {
  const auto offset = static_cast<int8_t>(fetch());
  if (taken) regs_.pc = static_cast<uint16_t>(regs_.pc + offset);
}

bool Cpu05::condition(Op op) const {
  const uint8_t cc = regs_.cc;
  switch (op) {
    case Op::kBra:
      return true;
    case Op::kBrn:
      return false;
    case Op::kBhi:
      return (cc & (kFlagC | kFlagZ)) == 0;
    case Op::kBls:
      return (cc & (kFlagC | kFlagZ)) != 0;
    case Op::kBcc:
      return (cc & kFlagC) == 0;
    case Op::kBcs:
      return (cc & kFlagC) != 0;
    case Op::kBne:
      return (cc & kFlagZ) == 0;
    case Op::kBeq:
      return (cc & kFlagZ) != 0;
    case Op::kBhcc:
      return (cc & kFlagH) == 0;
    case Op::kBhcs:
      return (cc & kFlagH) != 0;
    case Op::kBpl:
      return (cc & kFlagN) == 0;
    case Op::kBmi:
      return (cc & kFlagN) != 0;
    case Op::kBmc:
      return (cc & kFlagI) == 0;
    case Op::kBms:
      return (cc & kFlagI) != 0;
    case Op::kBil:
      return *irq_pin_;
    case Op::kBih:
      return !*irq_pin_;
    default:
      return false;
  }
}

// Read-modify-write on A, X or memory, as the mode says.
template <typename Alu>
[[gnu::always_inline]] inline void Cpu05::modify(Mode mode, Alu alu) {
  if (mode == Mode::kInhA) {
    regs_.a = alu(regs_.a);
  } else if (mode == Mode::kInhX) {
    regs_.x = alu(regs_.x);
  } else {
    const uint16_t address = address_of(mode);
    bus_.write(address, alu(bus_.read(address)));
  }
}

void Cpu05::pull_interrupt_frame() {
  regs_.cc = pull() | kCcFixedBits;
  regs_.a = pull();
  regs_.x = pull();
  const uint8_t high = pull();
  regs_.pc = static_cast<uint16_t>(high << 8 | pull());
}

void Cpu05::take_interrupt(uint16_t vector) {
  const uint64_t began = cycles_;
  push_word(regs_.pc);
  push(regs_.x);
  push(regs_.a);
  push(regs_.cc);
  regs_.cc |= kFlagI;
  const uint8_t high = bus_.read(vector);
  regs_.pc = static_cast<uint16_t>(high << 8 | bus_.read(static_cast<uint16_t>(vector + 1)));
  cycles_ += kInterruptEntryCycles;
  if (record_ != nullptr) record_->interrupt_taken(vector, regs_.pc, began, cycles_);
}

// Made twice, with and without the record, so that the step without one pays for nothing
// but the test of the pointer.
template <bool kRecorded>
[[gnu::always_inline]] inline StepResult Cpu05::execute() {
  const uint16_t at = regs_.pc;
  const uint8_t opcode = bus_.read(at);
  const OpcodeRow& row = kOpcodeTable[opcode];
  if (row.op == Op::kIllegal) return StepResult::kIllegal;
  if constexpr (kRecorded) {
    if (!record_->counted(at, opcode)) [[likely]]
      return run(row);
    const StepResult result = run(row);
    record_->flowed(at, opcode, regs_.pc, cycles_);
    return result;
  }
  return run(row);
}

[[gnu::always_inline]] inline StepResult Cpu05::run(const OpcodeRow& row) {
  ++regs_.pc;
  cycles_ += row.cycles;
  uint8_t& a = regs_.a;
  uint8_t& x = regs_.x;
  uint8_t& cc = regs_.cc;
  const Mode mode = row.mode;
  switch (row.op) {
    // BRSET/BRCLR: C = bit n of M whether or not the branch is taken.
    case Op::kBrset:
    case Op::kBrclr: {
      const bool set = (bus_.read(fetch()) >> row.bit) & 1;
      cc = with_flag(cc, kFlagC, set);
      branch(set == (row.op == Op::kBrset));
      break;
    }
    // BSET/BCLR: M bit n = 1 / 0; no flags.
    case Op::kBset:
    case Op::kBclr: {
      const uint8_t address = fetch();
      const auto mask = static_cast<uint8_t>(1u << row.bit);
      const uint8_t m = bus_.read(address);
      bus_.write(address, static_cast<uint8_t>(row.op == Op::kBset ? m | mask : m & ~mask));
      break;
    }
    case Op::kBra:
    case Op::kBrn:
    case Op::kBhi:
    case Op::kBls:
    case Op::kBcc:
    case Op::kBcs:
    case Op::kBne:
    case Op::kBeq:
    case Op::kBhcc:
    case Op::kBhcs:
    case Op::kBpl:
    case Op::kBmi:
    case Op::kBmc:
    case Op::kBms:
    case Op::kBil:
    case Op::kBih:
      branch(condition(row.op));
      break;
    // BSR: push the return address, PC = PC + rr.
    case Op::kBsr: {
      const auto offset = static_cast<int8_t>(fetch());
      push_word(regs_.pc);
      regs_.pc = static_cast<uint16_t>(regs_.pc + offset);
      break;
    }
    case Op::kNeg:
      modify(mode, [&](uint8_t m) { return alu_neg(m, cc); });
      break;
    case Op::kCom:
      modify(mode, [&](uint8_t m) { return alu_com(m, cc); });
      break;
    case Op::kLsr:
      modify(mode, [&](uint8_t m) { return alu_lsr(m, cc); });
      break;
    case Op::kRor:
      modify(mode, [&](uint8_t m) { return alu_ror(m, cc); });
      break;
    case Op::kAsr:
      modify(mode, [&](uint8_t m) { return alu_asr(m, cc); });
      break;
    case Op::kAsl:
      modify(mode, [&](uint8_t m) { return alu_asl(m, cc); });
      break;
    case Op::kRol:
      modify(mode, [&](uint8_t m) { return alu_rol(m, cc); });
      break;
    case Op::kDec:
      modify(mode, [&](uint8_t m) { return alu_dec(m, cc); });
      break;
    case Op::kInc:
      modify(mode, [&](uint8_t m) { return alu_inc(m, cc); });
      break;
    case Op::kClr:
      modify(mode, [&](uint8_t) { return alu_clr(cc); });
      break;
    // TST: N Z from M; M is not written.
    case Op::kTst: {
      const uint8_t m = mode == Mode::kInhA   ? a
                        : mode == Mode::kInhX ? x
                                              : bus_.read(address_of(mode));
      alu_pass(m, cc);
      break;
    }
    // RTI: pull CC, A, X, PCH, PCL; every flag comes back from the stack.
    case Op::kRti:
      pull_interrupt_frame();
      break;
    case Op::kRts: {
      const uint8_t high = pull();
      regs_.pc = static_cast<uint16_t>(high << 8 | pull());
      break;
    }
    // SWI: push PCL, PCH, X, A, CC; I = 1; PC = the SWI vector.
    case Op::kSwi: {
      push_word(regs_.pc);
      push(x);
      push(a);
      push(cc);
      cc |= kFlagI;
      const uint8_t high = bus_.read(kSwiVector);
      regs_.pc = static_cast<uint16_t>(high << 8 | bus_.read(kSwiVector + 1));
      return StepResult::kSwi;
    }
    // STOP, WAIT: I = 0; the part then sleeps until an interrupt, which the caller models.
    case Op::kStop:
      cc &= ~kFlagI;
      return StepResult::kStop;
    case Op::kWait:
      cc &= ~kFlagI;
      return StepResult::kWait;
    // MUL: X:A = X * A; H = 0, C = 0.
    case Op::kMul: {
      const uint16_t product = alu_mul(x, a, cc);
      x = static_cast<uint8_t>(product >> 8);
      a = static_cast<uint8_t>(product);
      break;
    }
    case Op::kTax:
      x = a;
      break;
    case Op::kTxa:
      a = x;
      break;
    case Op::kClc:
      cc &= ~kFlagC;
      break;
    case Op::kSec:
      cc |= kFlagC;
      break;
    case Op::kCli:
      cc &= ~kFlagI;
      break;
    case Op::kSei:
      cc |= kFlagI;
      break;
    case Op::kRsp:
      regs_.sp = 0xFF;
      break;
    case Op::kNop:
      break;
    // SUB, CMP, SBC, CPX: N Z C from the difference; CMP and CPX drop it.
    case Op::kSub:
      a = alu_sub(a, operand(mode), false, cc);
      break;
    case Op::kCmp:
      alu_sub(a, operand(mode), false, cc);
      break;
    case Op::kSbc: {
      const bool borrow = carry_of(cc);
      a = alu_sub(a, operand(mode), borrow, cc);
      break;
    }
    case Op::kCpx:
      alu_sub(x, operand(mode), false, cc);
      break;
    // AND, BIT, LDA, EOR, ORA, LDX: N Z from the result; BIT drops it.
    case Op::kAnd:
      a = alu_pass(a & operand(mode), cc);
      break;
    case Op::kBit:
      alu_pass(a & operand(mode), cc);
      break;
    case Op::kLda:
      a = alu_pass(operand(mode), cc);
      break;
    case Op::kEor:
      a = alu_pass(a ^ operand(mode), cc);
      break;
    case Op::kOra:
      a = alu_pass(a | operand(mode), cc);
      break;
    case Op::kLdx:
      x = alu_pass(operand(mode), cc);
      break;
    // STA, STX: N Z from the stored byte.
    case Op::kSta:
      bus_.write(address_of(mode), alu_pass(a, cc));
      break;
    case Op::kStx:
      bus_.write(address_of(mode), alu_pass(x, cc));
      break;
    // ADC, ADD: H N Z C from the sum.
    case Op::kAdc: {
      const bool carry = carry_of(cc);
      a = alu_add(a, operand(mode), carry, cc);
      break;
    }
    case Op::kAdd:
      a = alu_add(a, operand(mode), false, cc);
      break;
    case Op::kJmp:
      regs_.pc = address_of(mode);
      break;
    case Op::kJsr: {
      const uint16_t target = address_of(mode);
      push_word(regs_.pc);
      regs_.pc = target;
      break;
    }
    case Op::kIllegal:
    case Op::kCount:
      break;
  }
  return StepResult::kOk;
}

// Out of line, and not marked unlikely: the compiler would make a cold path small rather
// than fast.
[[gnu::noinline]] StepResult Cpu05::recorded_step() { return execute<true>(); }

StepResult Cpu05::step() {
  if (record_ != nullptr) return recorded_step();
  return execute<false>();
}

}  // namespace evm
