// The CPU05 arithmetic and logic unit: pure functions on values. Each takes its operands
// and the condition codes, returns the result, and changes only the flags its
// instruction affects.
#pragma once

#include <cstdint>

namespace evm {

// Condition code bits. Bits 7-5 have no flag and always read as 1.
inline constexpr uint8_t kFlagC = 0x01;
inline constexpr uint8_t kFlagZ = 0x02;
inline constexpr uint8_t kFlagN = 0x04;
inline constexpr uint8_t kFlagI = 0x08;
inline constexpr uint8_t kFlagH = 0x10;
inline constexpr uint8_t kCcFixedBits = 0xE0;

// Returns cc with flag set when on is true and cleared otherwise.
constexpr uint8_t with_flag(uint8_t cc, uint8_t flag, bool on) {
  return static_cast<uint8_t>(on ? (cc | flag) : (cc & ~flag));
}

// Returns cc with N and Z set from r.
constexpr uint8_t with_nz(uint8_t cc, uint8_t r) {
  return with_flag(with_flag(cc, kFlagN, (r & 0x80) != 0), kFlagZ, r == 0);
}

constexpr bool carry_of(uint8_t cc) { return (cc & kFlagC) != 0; }

// ADD, ADC: r = a + m + cin; H = carry out of bit 3, N Z from r, C = carry out of bit 7.
constexpr uint8_t alu_add(uint8_t a, uint8_t m, bool carry_in, uint8_t& cc) {
  const unsigned sum = unsigned{a} + m + carry_in;
  const unsigned low = (a & 0x0Fu) + (m & 0x0Fu) + carry_in;
  const auto r = static_cast<uint8_t>(sum);
  cc = with_flag(with_flag(with_nz(cc, r), kFlagH, low > 0x0F), kFlagC, sum > 0xFF);
  return r;
}

// SUB, SBC, CMP, CPX: r = a - m - cin; N Z from r, C = borrow (m + cin > a); H untouched.
constexpr uint8_t alu_sub(uint8_t a, uint8_t m, bool carry_in, uint8_t& cc) {
  const auto r = static_cast<uint8_t>(a - m - carry_in);
  cc = with_flag(with_nz(cc, r), kFlagC, unsigned{m} + carry_in > a);
  return r;
}

// LDA, LDX, AND, ORA, EOR, BIT, STA, STX, TST: the value itself; N Z from it.
constexpr uint8_t alu_pass(uint8_t r, uint8_t& cc) {
  cc = with_nz(cc, r);
  return r;
}

// NEG: r = 0 - m; N Z from r, C = 1 unless r is $00.
constexpr uint8_t alu_neg(uint8_t m, uint8_t& cc) {
  const auto r = static_cast<uint8_t>(0 - m);
  cc = with_flag(with_nz(cc, r), kFlagC, r != 0);
  return r;
}

// COM: r = ~m; N Z from r, C = 1.
constexpr uint8_t alu_com(uint8_t m, uint8_t& cc) {
  const auto r = static_cast<uint8_t>(~m);
  cc = with_nz(cc, r) | kFlagC;
  return r;
}

// LSR: r = m >> 1; N = 0, Z from r, C = old bit 0.
constexpr uint8_t alu_lsr(uint8_t m, uint8_t& cc) {
  const auto r = static_cast<uint8_t>(m >> 1);
  cc = with_flag(with_nz(cc, r), kFlagC, (m & 1) != 0);
  return r;
}

// ROR: r = cin:m >> 1; N Z from r, C = old bit 0.
constexpr uint8_t alu_ror(uint8_t m, uint8_t& cc) {
  const auto r = static_cast<uint8_t>((m >> 1) | (carry_of(cc) ? 0x80 : 0));
  cc = with_flag(with_nz(cc, r), kFlagC, (m & 1) != 0);
  return r;
}

// ASR: r = m >> 1 keeping bit 7; N Z from r, C = old bit 0.
constexpr uint8_t alu_asr(uint8_t m, uint8_t& cc) {
  const auto r = static_cast<uint8_t>((m >> 1) | (m & 0x80));
  cc = with_flag(with_nz(cc, r), kFlagC, (m & 1) != 0);
  return r;
}

// ASL (LSL): r = m << 1; N Z from r, C = old bit 7.
constexpr uint8_t alu_asl(uint8_t m, uint8_t& cc) {
  const auto r = static_cast<uint8_t>(m << 1);
  cc = with_flag(with_nz(cc, r), kFlagC, (m & 0x80) != 0);
  return r;
}

// ROL: r = m << 1 | cin; N Z from r, C = old bit 7.
constexpr uint8_t alu_rol(uint8_t m, uint8_t& cc) {
  const auto r = static_cast<uint8_t>((m << 1) | (carry_of(cc) ? 1 : 0));
  cc = with_flag(with_nz(cc, r), kFlagC, (m & 0x80) != 0);
  return r;
}

// DEC: r = m - 1; N Z from r, C untouched.
constexpr uint8_t alu_dec(uint8_t m, uint8_t& cc) {
  return alu_pass(static_cast<uint8_t>(m - 1), cc);
}

// INC: r = m + 1; N Z from r, C untouched.
constexpr uint8_t alu_inc(uint8_t m, uint8_t& cc) {
  return alu_pass(static_cast<uint8_t>(m + 1), cc);
}

// CLR: r = 0; N = 0, Z = 1.
constexpr uint8_t alu_clr(uint8_t& cc) { return alu_pass(0, cc); }

// MUL: x:a = x * a (unsigned); H = 0, C = 0, N Z untouched. Returns the 16-bit product.
constexpr uint16_t alu_mul(uint8_t x, uint8_t a, uint8_t& cc) {
  cc = static_cast<uint8_t>(cc & ~(kFlagH | kFlagC));
  return static_cast<uint16_t>(unsigned{x} * a);
}

}  // namespace evm
