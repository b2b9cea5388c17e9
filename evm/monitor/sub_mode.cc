/*
 * Builds the prompt for the current entry and applies the user's reply to memory, to a register or
 * to the code being assembled. take() and prompt() both switch on kind_, and each handler moves
 * the cursor that the next prompt reads: register_ for registers, address_ for the other two. A
 * rejected entry returns kIllegal before anything is written or moved, so the same prompt can be
 * shown again.
 */
#include "monitor/sub_mode.h"

#include "core/assembler.h"
#include "core/disassembler.h"
#include "core/hex_text.h"

namespace evm {

namespace {

constexpr int kRegisterCount = 5;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Plain hexadecimal digits, at most max_digits of them.
bool parse_digits(std::string_view text, int max_digits, uint16_t* value) {
  // Callers must ignore *value on false: the length is tested only after parsing.
  int digits = 0;
  return !text.empty() && text.front() != '$' && parse_hex_number(text, value, &digits) &&
         digits <= max_digits;
}

}  // namespace

std::string SubMode::prompt() const {
  switch (kind_) {
    case SubModeKind::kMemory:
      return hex4(address_) + " " + hex2(bus_.peek(address_)) + " >";
    case SubModeKind::kRegisters: {
      const Registers& regs = cpu_.registers();
      static constexpr const char* kNames[kRegisterCount] = {"PC", "A", "X", "SP", "CC"};
      const unsigned values[kRegisterCount] = {regs.pc, regs.a, regs.x, regs.sp, regs.cc};
      // PC and SP show four digits; take_register() repeats this test for its digit limit, so
      // change both together.
      const bool wide = register_ == 0 || register_ == 3;
      const unsigned value = values[register_];
      return std::string(kNames[register_]) + "=" + (wide ? hex4(value) : hex2(value)) + " >";
    }
    case SubModeKind::kAssembler: {
      const Disassembly code = disassemble(bus_, address_);
      std::string bytes;
      for (int i = 0; i < code.length; ++i) {
        bytes += hex2(bus_.peek(static_cast<uint16_t>(address_ + i))) + " ";
      }
      // Each byte takes three characters, so "A6 05 " gets four more spaces; three bytes fill nine
      // and still leave one.
      bytes.resize(10, ' ');
      return hex4(address_) + " " + bytes + code.text + " >";
    }
  }
  return "";
}

SubMode::Take SubMode::take(std::string_view text) {
  switch (kind_) {
    case SubModeKind::kMemory:
      return take_memory(trimmed(text));
    case SubModeKind::kRegisters:
      return take_register(trimmed(text));
    case SubModeKind::kAssembler:
      return take_instruction(text);
  }
  return Take::kIllegal;
}

SubMode::Take SubMode::take_memory(std::string_view text) {
  if (!text.empty()) {
    uint16_t value = 0;
    if (!parse_digits(text, 2, &value)) return Take::kIllegal;
    bus_.write(address_, static_cast<uint8_t>(value));
  }
  // Empty text gets here without a write. The address wraps from $FFFF to $0000.
  ++address_;
  return Take::kNext;
}

SubMode::Take SubMode::take_register(std::string_view text) {
  if (!text.empty()) {
    const bool wide = register_ == 0 || register_ == 3;
    uint16_t value = 0;
    if (!parse_digits(text, wide ? 4 : 2, &value)) return Take::kIllegal;
    // Edits a copy, so a refused SP value leaves the CPU untouched.
    Registers regs = cpu_.registers();
    switch (register_) {
      case 0:
        regs.pc = value;
        break;
      case 1:
        regs.a = static_cast<uint8_t>(value);
        break;
      case 2:
        regs.x = static_cast<uint8_t>(value);
        break;
      case 3:
        // The stack pointer only reaches $00C0-$00FF.
        if (value < 0xC0 || value > 0xFF) return Take::kIllegal;
        regs.sp = static_cast<uint8_t>(value);
        break;
      default:
        regs.cc = static_cast<uint8_t>(value);
        break;
    }
    cpu_.set_registers(regs);
  }
  // After CC the count reaches 5, outside the arrays in prompt(), so no prompt may follow kEnd.
  return ++register_ == kRegisterCount ? Take::kEnd : Take::kNext;
}

SubMode::Take SubMode::take_instruction(std::string_view text) {
  if (trimmed(text).empty()) {
    address_ = static_cast<uint16_t>(address_ + disassemble(bus_, address_).length);
    return Take::kNext;
  }
  const std::optional<Encoding> code = assemble(text, address_);
  if (!code) return Take::kIllegal;
  // Runs only once the whole line has assembled; two bytes at $0100 leave address_ at $0102.
  for (int i = 0; i < code->length; ++i)
    bus_.write(address_++, code->bytes[static_cast<size_t>(i)]);
  return Take::kNext;
}

}  // namespace evm
