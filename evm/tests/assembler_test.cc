#include "core/assembler.h"

#include <gtest/gtest.h>

#include <string>

#include "core/disassembler.h"
#include "core/hex_text.h"
#include "core/opcode_table.h"

namespace evm {
namespace {

std::string bytes_text(const Encoding& code) {
  std::string text;
  for (int i = 0; i < code.length; ++i) {
    text += (i ? " " : "") + hex2(code.bytes[static_cast<size_t>(i)]);
  }
  return text;
}

std::string disassemble_bytes(std::initializer_list<uint8_t> bytes, uint16_t address) {
  Bus bus;
  uint16_t at = address;
  for (uint8_t byte : bytes) bus.write(at++, byte);
  return disassemble(bus, address).text;
}

// Every legal opcode, with operand bytes that reach both signs of a branch offset and both
// short and long looking numbers, disassembles to text that assembles back to the same bytes.
TEST(Assembler, DisassemblyOfEveryLegalOpcodeAssemblesBack) {
  const uint8_t operands[][2] = {{0x12, 0x34}, {0x00, 0x80}, {0xFF, 0x7F}};
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    const OpcodeRow& row = kOpcodeTable[opcode];
    if (row.op == Op::kIllegal) continue;
    for (const auto& operand : operands) {
      Bus bus;
      const uint16_t address = 0x0200;
      bus.write(address, static_cast<uint8_t>(opcode));
      bus.write(address + 1, operand[0]);
      bus.write(address + 2, operand[1]);
      const Disassembly text = disassemble(bus, address);
      ASSERT_EQ(text.length, row.bytes);
      const std::optional<Encoding> code = assemble(text.text, address);
      ASSERT_TRUE(code) << hex2(opcode) << ": " << text.text;
      Encoding original;
      original.length = row.bytes;
      for (int i = 0; i < row.bytes; ++i) {
        original.bytes[static_cast<size_t>(i)] = bus.peek(static_cast<uint16_t>(address + i));
      }
      EXPECT_EQ(bytes_text(*code), bytes_text(original)) << text.text;
    }
  }
}

struct DisassemblyCase {
  std::initializer_list<uint8_t> bytes;
  uint16_t address;
  const char* text;
  const char* why;
};

TEST(Disassembler, MotorolaSyntax) {
  const DisassemblyCase cases[] = {
      {{0xA6, 0x05}, 0x0100, "LDA #$05", "immediate"},
      {{0xB7, 0x80}, 0x0100, "STA $80", "direct"},
      {{0xC6, 0x01, 0x20}, 0x0100, "LDA $0120", "extended"},
      {{0xE6, 0x10}, 0x0100, "LDA $10,X", "8-bit offset"},
      {{0xD6, 0x04, 0x00}, 0x0100, "LDA $0400,X", "16-bit offset"},
      {{0xF6}, 0x0100, "LDA ,X", "no offset"},
      {{0x16, 0x80}, 0x0100, "BSET 3,$80", "bit set"},
      {{0x06, 0x80, 0x1D}, 0x0100, "BRSET 3,$80,$0120", "bit test target from the next byte"},
      {{0x20, 0xFE}, 0x0100, "BRA $0100", "branch to itself"},
      {{0x26, 0x10}, 0xFFF0, "BNE $0002", "branch target wraps"},
      {{0x4F}, 0x0100, "CLRA", "register form"},
      {{0x42}, 0x0100, "MUL", "inherent"},
      {{0x31}, 0x0100, "FCB $31", "illegal opcode"},
  };
  for (const DisassemblyCase& c : cases) {
    EXPECT_EQ(disassemble_bytes(c.bytes, c.address), c.text) << c.why;
  }
}

struct AssemblyCase {
  const char* text;
  uint16_t address;
  const char* bytes;  // empty when the text must not assemble
  const char* why;
};

TEST(Assembler, Forms) {
  const AssemblyCase cases[] = {
      {"lda #$41", 0x0100, "A6 41", "lower case, immediate"},
      {"LDA #41", 0x0100, "A6 41", "numbers are hexadecimal without $ too"},
      {"LDA $80", 0x0100, "B6 80", "two digits: direct"},
      {"LDA $0080", 0x0100, "C6 00 80", "four digits: extended"},
      {"LDA $120", 0x0100, "C6 01 20", "three digits: extended"},
      {"LDA 0,X", 0x0100, "E6 00", "zero offset is the 8-bit form"},
      {"LDA $0010,X", 0x0100, "D6 00 10", "four-digit offset is the 16-bit form"},
      {"LDA ,X", 0x0100, "F6", "no offset"},
      {"lda $10 , x", 0x0100, "E6 10", "blanks around the comma"},
      {"NEG $0010,X", 0x0100, "60 10", "no 16-bit form: the 8-bit one when the value fits"},
      {"NEG $0080", 0x0100, "30 80", "no extended form: direct when the value fits"},
      {"NEG $0120", 0x0100, "", "no extended form and too big for direct"},
      {"JMP $0120", 0x0100, "CC 01 20", "jump extended"},
      {"LSLA", 0x0100, "48", "LSLA is ASLA"},
      {"LSL $50", 0x0100, "38 50", "LSL is ASL"},
      {"BHS $0100", 0x0100, "24 FE", "BHS is BCC"},
      {"BLO $0100", 0x0100, "25 FE", "BLO is BCS"},
      {"BRA *", 0x0100, "20 FE", "* is the instruction's address"},
      {"BRA $0181", 0x0100, "20 7F", "farthest forward branch"},
      {"BRA $0182", 0x0100, "", "branch out of reach"},
      {"BRA $0082", 0x0100, "20 80", "farthest backward branch"},
      {"BNE $0002", 0xFFF0, "26 10", "branch across $FFFF"},
      {"BSR $0110", 0x0100, "AD 0E", "subroutine branch"},
      {"BSET 7,$80", 0x0100, "1E 80", "bit set"},
      {"BCLR 0,$FF", 0x0100, "11 FF", "bit clear"},
      {"BSET 8,$80", 0x0100, "", "no bit 8"},
      {"BSET 3,$0120", 0x0100, "", "bit instructions reach page zero only"},
      {"BRSET 3,$80,$0120", 0x0100, "06 80 1D", "bit test and branch"},
      {"BRCLR 1,$10,*", 0x0100, "03 10 FD", "bit test branching to itself"},
      {"BRSET 3,$80", 0x0100, "", "missing target"},
      {"STA #$05", 0x0100, "", "no immediate store"},
      {"LDA #$123", 0x0100, "", "immediate too big"},
      {"CLRA $50", 0x0100, "", "register form takes no operand"},
      {"LDA", 0x0100, "", "missing operand"},
      {"LDB #$01", 0x0100, "", "unknown mnemonic"},
      {"LDA $12345", 0x0100, "", "too many digits"},
      {"FCB $31", 0x0100, "31", "a data byte"},
      {"NOP ; comment", 0x0100, "9D", "comment after the instruction"},
      {"", 0x0100, "", "nothing"},
  };
  for (const AssemblyCase& c : cases) {
    const std::optional<Encoding> code = assemble(c.text, c.address);
    EXPECT_EQ(code ? bytes_text(*code) : "", c.bytes) << c.why << ": " << c.text;
  }
}

}  // namespace
}  // namespace evm
