/*
 * Builds the table of all 256 opcodes at compile time and decodes single instructions from it. The
 * high nibble of an opcode picks its row, which mostly fixes mode and length, and the low nibble
 * picks the name. A decode looks up the first byte, checks that the opcode exists and that enough
 * bytes came, and only then reads the operand bytes to write them as text. The table is constant,
 * so calls share no changing state.
 */
#include "dap/hc05_instruction.h"

#include <array>
#include <cstdio>

namespace {

using Table = std::array<Hc05Opcode, 256>;

// Rows 3 to 7: the read-modify-write operations by low nibble (DIR, A, X, IX1, IX).
constexpr const char* kMemoryOps[16] = {"NEG", nullptr, nullptr, "COM", "LSR", nullptr,
                                        "ROR", "ASR",   "ASL",   "ROL", "DEC", nullptr,
                                        "INC", "TST",   nullptr, "CLR"};
// Slot 2 holds MUL, opcode $42, which has no counterpart in the memory rows or the X row; the
// other slots follow kMemoryOps.
constexpr const char* kOpsOnA[16] = {"NEGA", nullptr, "MUL",   "COMA", "LSRA", nullptr,
                                     "RORA", "ASRA",  "ASLA",  "ROLA", "DECA", nullptr,
                                     "INCA", "TSTA",  nullptr, "CLRA"};
constexpr const char* kOpsOnX[16] = {"NEGX", nullptr, nullptr, "COMX", "LSRX", nullptr,
                                     "RORX", "ASRX",  "ASLX",  "ROLX", "DECX", nullptr,
                                     "INCX", "TSTX",  nullptr, "CLRX"};
// Row 2: the branches.
constexpr const char* kBranches[16] = {"BRA",  "BRN",  "BHI", "BLS", "BCC", "BCS", "BNE", "BEQ",
                                       "BHCC", "BHCS", "BPL", "BMI", "BMC", "BMS", "BIL", "BIH"};
// Rows 8 and 9: the control and register instructions.
constexpr const char* kControl[16] = {"RTI",   "RTS",   nullptr, "SWI",   nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, "STOP",  "WAIT"};
constexpr const char* kRegisters[16] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, "TAX",   "CLC",   "SEC",   "CLI",   "SEI",
                                        "RSP",   "NOP",   nullptr, "TXA"};
// Rows A to F: the register and memory operations by low nibble.
constexpr const char* kRegisterMemory[16] = {"SUB", "CMP", "SBC", "CPX", "AND", "BIT",
                                             "LDA", "STA", "EOR", "ADC", "ORA", "ADD",
                                             "JMP", "JSR", "LDX", "STX"};

// A null name gives the default entry, illegal with length 1, so a hole in a name table needs no
// case of its own in entry.
constexpr Hc05Opcode op(const char* mnemonic, Hc05Mode mode, uint8_t length) {
  if (!mnemonic) return {};
  return {mnemonic, mode, length};
}

// Splits the opcode into row and column: $C6 is row C, column 6, hence LDA, extended, 3 bytes.
constexpr Hc05Opcode entry(unsigned code) {
  const unsigned row = code >> 4;
  const unsigned low = code & 0xF;
  switch (row) {
    case 0x0:
      // Bits 1 to 3 of the opcode carry the bit number, so the lowest bit alone chooses the name:
      // $07 is BRCLR on bit 3.
      return op((low & 1) ? "BRCLR" : "BRSET", Hc05Mode::kBitBranch, 3);
    case 0x1:
      return op((low & 1) ? "BCLR" : "BSET", Hc05Mode::kBitSet, 2);
    case 0x2:
      return op(kBranches[low], Hc05Mode::kRelative, 2);
    case 0x3:
      return op(kMemoryOps[low], Hc05Mode::kDirect, 2);
    case 0x4:
      return op(kOpsOnA[low], Hc05Mode::kInherent, 1);
    case 0x5:
      return op(kOpsOnX[low], Hc05Mode::kInherent, 1);
    case 0x6:
      return op(kMemoryOps[low], Hc05Mode::kIndexed1, 2);
    case 0x7:
      return op(kMemoryOps[low], Hc05Mode::kIndexed, 1);
    case 0x8:
      return op(kControl[low], Hc05Mode::kInherent, 1);
    case 0x9:
      return op(kRegisters[low], Hc05Mode::kInherent, 1);
    case 0xA:
      // No immediate store, jump or STX; BSR sits in the immediate column.
      if (low == 0x7 || low == 0xC || low == 0xF) return {};
      // Has to come before the table lookup, whose slot $D is JSR.
      if (low == 0xD) return op("BSR", Hc05Mode::kRelative, 2);
      return op(kRegisterMemory[low], Hc05Mode::kImmediate, 2);
    case 0xB:
      return op(kRegisterMemory[low], Hc05Mode::kDirect, 2);
    case 0xC:
      return op(kRegisterMemory[low], Hc05Mode::kExtended, 3);
    case 0xD:
      return op(kRegisterMemory[low], Hc05Mode::kIndexed2, 3);
    case 0xE:
      return op(kRegisterMemory[low], Hc05Mode::kIndexed1, 2);
    default:
      return op(kRegisterMemory[low], Hc05Mode::kIndexed, 1);
  }
}

constexpr Table make_table() {
  Table table{};
  for (unsigned code = 0; code < 256; ++code) table[code] = entry(code);
  return table;
}

constexpr Table kOpcodes = make_table();

// Holds the exceptions of row A in place at compile time: $AD is a relative branch and $A7 stays a
// hole.
static_assert(kOpcodes[0xAD].mode == Hc05Mode::kRelative && kOpcodes[0xA7].mnemonic == nullptr);
static_assert(kOpcodes[0x42].length == 1 && kOpcodes[0xCD].length == 3);

// digits is the least width, filled with zeros: 5 in 2 digits gives $05. The mask limits the value
// to four hex digits, so the text fits the buffer.
std::string hex_of(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "$%0*X", digits, value & 0xFFFFu);
  return text;
}

// The offset is signed and counts from the instruction after the branch: next $0102 with offset
// $FE gives $0100. The sum wraps at 16 bits.
uint16_t branch_target(uint16_t next, uint8_t offset) {
  return static_cast<uint16_t>(next + static_cast<int8_t>(offset));
}

// Reads as many bytes as the opcode's length without a check of its own, so the caller must have
// made sure they are there.
std::string operand_text(const Hc05Opcode& opcode, uint16_t address, const uint8_t* bytes) {
  const unsigned bit = (bytes[0] >> 1) & 7;
  // High byte first: $CC $01 $20 gives $0120. The length test keeps bytes[2] untouched for shorter
  // instructions.
  const unsigned word = opcode.length == 3 ? (static_cast<unsigned>(bytes[1]) << 8) | bytes[2] : 0;
  switch (opcode.mode) {
    case Hc05Mode::kImmediate:
      return "#" + hex_of(bytes[1], 2);
    case Hc05Mode::kDirect:
      return hex_of(bytes[1], 2);
    case Hc05Mode::kExtended:
      return hex_of(word, 4);
    case Hc05Mode::kIndexed:
      return ",X";
    case Hc05Mode::kIndexed1:
      return hex_of(bytes[1], 2) + ",X";
    case Hc05Mode::kIndexed2:
      return hex_of(word, 4) + ",X";
    case Hc05Mode::kRelative:
      // The 2 here, and the 3 for bit branches, is the instruction's own length, which leads to
      // the address the offset counts from.
      return hex_of(branch_target(static_cast<uint16_t>(address + 2), bytes[1]), 4);
    case Hc05Mode::kBitSet:
      return std::to_string(bit) + "," + hex_of(bytes[1], 2);
    case Hc05Mode::kBitBranch:
      return std::to_string(bit) + "," + hex_of(bytes[1], 2) + "," +
             hex_of(branch_target(static_cast<uint16_t>(address + 3), bytes[2]), 4);
    default:
      return "";
  }
}

}  // namespace

const Hc05Opcode& hc05_opcode(uint8_t opcode) { return kOpcodes[opcode]; }

Hc05Decoded hc05_decode(uint16_t address, const uint8_t* bytes, size_t available) {
  Hc05Decoded decoded;
  if (available == 0) {
    decoded.text = "?";
    return decoded;
  }
  const Hc05Opcode& opcode = kOpcodes[bytes[0]];
  if (!opcode.mnemonic) {
    // Shown as a data byte; length keeps its default of 1, so a caller that advances by length
    // goes on at the next byte.
    decoded.text = "FCB " + hex_of(bytes[0], 2);
    return decoded;
  }
  if (available < opcode.length) {
    decoded.text = "?";
    return decoded;
  }
  decoded.legal = true;
  decoded.length = opcode.length;
  decoded.text = opcode.mnemonic;
  if (opcode.mode != Hc05Mode::kInherent)
    decoded.text += " " + operand_text(opcode, address, bytes);
  return decoded;
}
