#include "core/disassembler.h"

#include "core/hex_text.h"
#include "core/opcode_table.h"

namespace evm {

using namespace std::string_literals;

namespace {

// Branch targets count from the byte after the instruction.
uint16_t branch_target(uint16_t next, uint8_t offset) {
  return static_cast<uint16_t>(next + static_cast<int8_t>(offset));
}

std::string operand_text(const OpcodeRow& row, const Bus& bus, uint16_t address) {
  const uint8_t b1 = bus.peek(static_cast<uint16_t>(address + 1));
  const uint8_t b2 = bus.peek(static_cast<uint16_t>(address + 2));
  const unsigned word = unsigned{b1} << 8 | b2;
  const auto next = static_cast<uint16_t>(address + row.bytes);
  const std::string bit = std::string(1, static_cast<char>('0' + row.bit));
  switch (row.mode) {
    case Mode::kInh:
    case Mode::kInhA:
    case Mode::kInhX:
      return "";
    case Mode::kImm:
      return "#$"s + hex2(b1);
    case Mode::kDir:
      return "$"s + hex2(b1);
    case Mode::kExt:
      return "$"s + hex4(word);
    case Mode::kIx:
      return ",X";
    case Mode::kIx1:
      return "$"s + hex2(b1) + ",X";
    case Mode::kIx2:
      return "$"s + hex4(word) + ",X";
    case Mode::kRel:
      return "$"s + hex4(branch_target(next, b1));
    case Mode::kBsc:
      return bit + ",$" + hex2(b1);
    case Mode::kBtb:
      return bit + ",$" + hex2(b1) + ",$" + hex4(branch_target(next, b2));
  }
  return "";
}

}  // namespace

Disassembly disassemble(const Bus& bus, uint16_t address) {
  const uint8_t opcode = bus.peek(address);
  const OpcodeRow& row = kOpcodeTable[opcode];
  if (row.op == Op::kIllegal) return {"FCB $"s + hex2(opcode), 1};
  std::string text(row.mnemonic);
  const std::string operand = operand_text(row, bus, address);
  if (!operand.empty()) text += " " + operand;
  return {text, row.bytes};
}

}  // namespace evm
