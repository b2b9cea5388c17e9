#include "dap/hc05_instruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct DecodeCase {
  uint16_t address;
  std::vector<uint8_t> bytes;
  const char* text;
  int length;  // 1 and not legal for an illegal opcode or bytes cut short
  bool legal;
};

TEST(Hc05InstructionTest, DecodesEachAddressingModeInMotorolaSyntax) {
  const DecodeCase cases[] = {
      // Inherent, on A, on X, and the controls.
      {0x0100, {0x9D}, "NOP", 1, true},
      {0x0100, {0x4F}, "CLRA", 1, true},
      {0x0100, {0x5C}, "INCX", 1, true},
      {0x0100, {0x42}, "MUL", 1, true},
      {0x0100, {0x80}, "RTI", 1, true},
      {0x0100, {0x81}, "RTS", 1, true},
      {0x0100, {0x83}, "SWI", 1, true},
      {0x0100, {0x8E}, "STOP", 1, true},
      {0x0100, {0x8F}, "WAIT", 1, true},
      {0x0100, {0x97}, "TAX", 1, true},
      {0x0100, {0x9C}, "RSP", 1, true},
      {0x0100, {0x9F}, "TXA", 1, true},
      // Immediate, direct, extended.
      {0x0100, {0xA6, 0x05}, "LDA #$05", 2, true},
      {0x0100, {0xAE, 0xFF}, "LDX #$FF", 2, true},
      {0x0100, {0xB7, 0x80}, "STA $80", 2, true},
      {0x0100, {0x3F, 0x80}, "CLR $80", 2, true},
      {0x0100, {0xBC, 0x20}, "JMP $20", 2, true},
      {0x0100, {0xC6, 0x01, 0x20}, "LDA $0120", 3, true},
      {0x0100, {0xCD, 0x1F, 0x00}, "JSR $1F00", 3, true},
      // Indexed without, with one and with two offset bytes.
      {0x0100, {0xF6}, "LDA ,X", 1, true},
      {0x0100, {0x7F}, "CLR ,X", 1, true},
      {0x0100, {0xE7, 0x10}, "STA $10,X", 2, true},
      {0x0100, {0x6C, 0x10}, "INC $10,X", 2, true},
      {0x0100, {0xD6, 0x04, 0x00}, "LDA $0400,X", 3, true},
      {0x0100, {0xDD, 0x01, 0x20}, "JSR $0120,X", 3, true},
      // Branches count from the next instruction, backwards too.
      {0x0100, {0x20, 0xFE}, "BRA $0100", 2, true},
      {0x0100, {0x26, 0x1E}, "BNE $0120", 2, true},
      {0x0110, {0xAD, 0xEE}, "BSR $0100", 2, true},
      {0x0100, {0x2F, 0x00}, "BIH $0102", 2, true},
      // Bit operations: the bit number is in the opcode.
      {0x0100, {0x16, 0x80}, "BSET 3,$80", 2, true},
      {0x0100, {0x1F, 0x80}, "BCLR 7,$80", 2, true},
      {0x0100, {0x10, 0x00}, "BSET 0,$00", 2, true},
      {0x0100, {0x06, 0x80, 0x1D}, "BRSET 3,$80,$0120", 3, true},
      {0x0100, {0x01, 0x03, 0xFD}, "BRCLR 0,$03,$0100", 3, true},
      {0x0100, {0x0F, 0x80, 0x00}, "BRCLR 7,$80,$0103", 3, true},
      // A target past $FFFF wraps.
      {0xFFFE, {0x20, 0x10}, "BRA $0010", 2, true},
      // Opcodes the CPU does not have.
      {0x0100, {0x31}, "FCB $31", 1, false},
      {0x0100, {0x41}, "FCB $41", 1, false},
      {0x0100, {0x82}, "FCB $82", 1, false},
      {0x0100, {0x9E}, "FCB $9E", 1, false},
      {0x0100, {0xA7, 0x05}, "FCB $A7", 1, false},
      {0x0100, {0xAC}, "FCB $AC", 1, false},
      // The bytes end inside the instruction.
      {0x0100, {0xC6, 0x01}, "?", 1, false},
      {0x0100, {0x06, 0x80}, "?", 1, false},
      {0x0100, {}, "?", 1, false},
  };
  for (const DecodeCase& c : cases) {
    const Hc05Decoded decoded = hc05_decode(c.address, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(decoded.text, c.text) << c.text;
    EXPECT_EQ(decoded.length, c.length) << c.text;
    EXPECT_EQ(decoded.legal, c.legal) << c.text;
  }
}

// Lengths by column of the opcode map, and the map's holes: every opcode is either an
// instruction of its column's length or illegal.
TEST(Hc05InstructionTest, EveryOpcodeHasItsColumnsLength) {
  const int column_length[16] = {3, 2, 2, 2, 1, 1, 2, 1, 1, 1, 2, 2, 3, 3, 2, 1};
  const uint8_t illegal[] = {0x31, 0x32, 0x35, 0x3B, 0x3E, 0x41, 0x45, 0x4B, 0x4E, 0x51, 0x52, 0x55,
                             0x5B, 0x5E, 0x61, 0x62, 0x65, 0x6B, 0x6E, 0x71, 0x72, 0x75, 0x7B, 0x7E,
                             0x82, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x90,
                             0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x9E, 0xA7, 0xAC, 0xAF};
  for (unsigned code = 0; code < 256; ++code) {
    const Hc05Opcode& opcode = hc05_opcode(static_cast<uint8_t>(code));
    const bool is_illegal =
        std::find(std::begin(illegal), std::end(illegal), code) != std::end(illegal);
    EXPECT_EQ(opcode.mnemonic == nullptr, is_illegal) << std::hex << code;
    if (!is_illegal) {
      EXPECT_EQ(opcode.length, column_length[code >> 4]) << std::hex << code;
    }
  }
}

}  // namespace
