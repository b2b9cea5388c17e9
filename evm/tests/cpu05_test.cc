// One instruction from a known state, compared against the expected registers, memory and
// cycles. A vector names only what it sets and what must change: every register it does not
// name must keep its value, and every byte of memory it does not name must stay as it was.
#include "core/cpu05.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>

#include "core/hex_text.h"
#include "monitor/run_control.h"

namespace evm {
namespace {

struct CpuVector {
  const char* code;    // bytes at PC, e.g. "B6 50"
  const char* before;  // e.g. "A=12 X=10 SP=FF CC=E1 PC=0100 M0050=34 IRQ=LOW"
  const char* after;   // registers and memory bytes that change, e.g. "A=34 CC=E0 PC=0050"
  int cycles;
  const char* why;
  StepResult result = StepResult::kOk;
};

struct MachineState {
  Registers regs{0x0100, 0x00, 0x00, 0xFF, 0xE0};
  std::map<uint16_t, uint8_t> memory;
  bool irq_low = false;
};

unsigned hex_value(const std::string& text) {
  return static_cast<unsigned>(std::stoul(text, nullptr, 16));
}

// Applies "NAME=VALUE" words to state.
void apply(const char* words, MachineState* state) {
  std::istringstream stream(words);
  std::string word;
  while (stream >> word) {
    const size_t equals = word.find('=');
    ASSERT_NE(equals, std::string::npos) << word;
    const std::string name = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (name == "IRQ") {
      state->irq_low = value == "LOW";
    } else if (name == "PC") {
      state->regs.pc = static_cast<uint16_t>(hex_value(value));
    } else if (name == "A") {
      state->regs.a = static_cast<uint8_t>(hex_value(value));
    } else if (name == "X") {
      state->regs.x = static_cast<uint8_t>(hex_value(value));
    } else if (name == "SP") {
      state->regs.sp = static_cast<uint8_t>(hex_value(value));
    } else if (name == "CC") {
      state->regs.cc = static_cast<uint8_t>(hex_value(value));
    } else {
      ASSERT_EQ(name[0], 'M') << word;
      state->memory[static_cast<uint16_t>(hex_value(name.substr(1)))] =
          static_cast<uint8_t>(hex_value(value));
    }
  }
}

std::vector<uint8_t> code_bytes(const char* code) {
  std::istringstream stream(code);
  std::vector<uint8_t> bytes;
  std::string byte;
  while (stream >> byte) bytes.push_back(static_cast<uint8_t>(hex_value(byte)));
  return bytes;
}

void run_vector(const CpuVector& vector) {
  SCOPED_TRACE(std::string(vector.why) + " [" + vector.code + "]");
  MachineState before;
  apply(vector.before, &before);
  const std::vector<uint8_t> code = code_bytes(vector.code);
  for (size_t i = 0; i < code.size(); ++i) {
    before.memory[static_cast<uint16_t>(before.regs.pc + i)] = code[i];
  }
  Bus bus;
  Cpu05 cpu(bus);
  for (const auto& [address, value] : before.memory) bus.write(address, value);
  cpu.set_registers(before.regs);
  cpu.set_irq_pin_low(before.irq_low);

  MachineState expected = before;
  expected.regs.pc = static_cast<uint16_t>(before.regs.pc + code.size());
  apply(vector.after, &expected);

  const uint64_t start_cycles = cpu.cycles();
  EXPECT_EQ(cpu.step(), vector.result);
  EXPECT_EQ(cpu.cycles() - start_cycles, static_cast<uint64_t>(vector.cycles));
  EXPECT_EQ(register_line(cpu.registers()), register_line(expected.regs));
  std::vector<uint8_t> wanted(Bus::kSize, 0);
  for (const auto& [address, value] : expected.memory) wanted[address] = value;
  for (unsigned address = 0; address < Bus::kSize; ++address) {
    const uint8_t actual = bus.peek(static_cast<uint16_t>(address));
    if (actual != wanted[address]) {
      ADD_FAILURE() << "memory at " << hex4(address) << " is " << hex2(actual) << ", not "
                    << hex2(wanted[address]);
    }
  }
}

void run_vectors(std::span<const CpuVector> vectors) {
  for (const CpuVector& vector : vectors) run_vector(vector);
}

// Indexed vectors use X=10: ,X reaches $0010; $F8,X reaches $0108 (no wrap to 8 bits);
// $0140,X reaches $0150. Direct vectors use $50 and extended ones $0150.
constexpr CpuVector kArithmeticVectors[] = {
    {"A0 20", "A=10", "A=F0 CC=E5", 2, "SUB imm borrows"},
    {"A0 20", "A=10 CC=F0", "A=F0 CC=F5", 2, "SUB leaves H alone"},
    {"B0 50", "A=50 M0050=20", "A=30", 3, "SUB dir"},
    {"C0 01 50", "A=20 M0150=20", "A=00 CC=E2", 4, "SUB ext to zero"},
    {"D0 01 40", "A=05 X=10 M0150=06", "A=FF CC=E5", 5, "SUB ix2"},
    {"E0 F8", "A=01 X=10 M0108=01", "A=00 CC=E2", 4, "SUB ix1 reaches past $FF"},
    {"F0", "A=81 X=10 M0010=80", "A=01", 3, "SUB ix"},
    {"A1 20", "A=20", "CC=E2", 2, "CMP equal does not store"},
    {"B1 50", "A=10 M0050=20", "CC=E5", 3, "CMP dir borrows"},
    {"C1 01 50", "A=30 M0150=20", "", 4, "CMP ext"},
    {"D1 01 40", "X=10 M0150=00", "CC=E2", 5, "CMP ix2"},
    {"E1 F8", "A=80 X=10 M0108=01", "", 4, "CMP ix1"},
    {"F1", "A=01 X=10 M0010=02", "CC=E5", 3, "CMP ix"},
    {"A2 00", "CC=E1", "A=FF CC=E5", 2, "SBC borrow from carry alone"},
    {"B2 50", "A=50 CC=E1 M0050=20", "A=2F CC=E0", 3, "SBC dir"},
    {"C2 01 50", "A=20 M0150=20", "A=00 CC=E2", 4, "SBC ext"},
    {"D2 01 40", "A=20 X=10 CC=E1 M0150=1F", "A=00 CC=E2", 5, "SBC ix2 with carry"},
    {"E2 F8", "X=10 M0108=00", "CC=E2", 4, "SBC ix1"},
    {"F2", "A=10 X=10 CC=E1 M0010=10", "A=FF CC=E5", 3, "SBC ix"},
    {"A3 10", "X=10", "CC=E2", 2, "CPX imm equal"},
    {"B3 50", "X=10 M0050=20", "CC=E5", 3, "CPX dir borrows"},
    {"C3 01 50", "X=30 M0150=20", "", 4, "CPX ext"},
    {"D3 01 40", "X=10 M0150=10", "CC=E2", 5, "CPX ix2"},
    {"E3 F8", "X=10 M0108=11", "CC=E5", 4, "CPX ix1"},
    {"F3", "X=10 M0010=05", "", 3, "CPX ix"},
    {"A9 07", "A=08 CC=E1", "A=10 CC=F0", 2, "ADC half carry includes carry in"},
    {"B9 50", "A=FF CC=E1 M0050=00", "A=00 CC=F3", 3, "ADC carry from carry in alone"},
    {"C9 01 50", "A=7F M0150=01", "A=80 CC=F4", 4, "ADC ext"},
    {"D9 01 40", "A=10 X=10 CC=E1 M0150=20", "A=31 CC=E0", 5, "ADC ix2"},
    {"E9 F8", "A=80 X=10 M0108=80", "A=00 CC=E3", 4, "ADC ix1 carry and zero"},
    {"F9", "A=01 X=10 CC=F1 M0010=01", "A=03 CC=E0", 3, "ADC ix clears H"},
    {"AB 01", "A=0F", "A=10 CC=F0", 2, "ADD half carry from bit 3"},
    {"BB 50", "A=F0 M0050=10", "A=00 CC=E3", 3, "ADD carry and zero together"},
    {"CB 01 50", "A=08 M0150=08", "A=10 CC=F0", 4, "ADD ext"},
    {"DB 01 40", "A=FF X=10 CC=E1 M0150=01", "A=00 CC=F3", 5, "ADD ignores carry in"},
    {"EB F8", "A=40 X=10 M0108=40", "A=80 CC=E4", 4, "ADD ix1"},
    {"FB", "A=01 X=10 CC=F0 M0010=02", "A=03 CC=E0", 3, "ADD ix clears H"},
};

constexpr CpuVector kLogicVectors[] = {
    {"A4 0F", "A=F3 CC=E1", "A=03", 2, "AND leaves C"},
    {"B4 50", "A=80 M0050=C0", "A=80 CC=E4", 3, "AND dir"},
    {"C4 01 50", "A=0F M0150=F0", "A=00 CC=E2", 4, "AND ext"},
    {"D4 01 40", "A=FF X=10 M0150=3C", "A=3C", 5, "AND ix2"},
    {"E4 F8", "A=FF X=10 M0108=81", "A=81 CC=E4", 4, "AND ix1"},
    {"F4", "A=01 X=10 M0010=01", "", 3, "AND ix"},
    {"A5 80", "A=80", "CC=E4", 2, "BIT does not store"},
    {"B5 50", "A=0F M0050=F0", "CC=E2", 3, "BIT dir"},
    {"C5 01 50", "A=FF M0150=01", "", 4, "BIT ext"},
    {"D5 01 40", "A=C0 X=10 M0150=80", "CC=E4", 5, "BIT ix2"},
    {"E5 F8", "A=01 X=10 M0108=02", "CC=E2", 4, "BIT ix1"},
    {"F5", "A=FF X=10 M0010=FF", "CC=E4", 3, "BIT ix"},
    {"A6 00", "A=55", "A=00 CC=E2", 2, "LDA imm zero"},
    {"B6 50", "M0050=80", "A=80 CC=E4", 3, "LDA dir"},
    {"C6 01 50", "M0150=7F", "A=7F", 4, "LDA ext"},
    {"D6 01 40", "X=10 M0150=01", "A=01", 5, "LDA ix2"},
    {"D6 FF 10", "X=FF M000F=42", "A=42", 5, "LDA ix2 wraps at $FFFF"},
    {"E6 F8", "X=10 M0108=FF", "A=FF CC=E4", 4, "LDA ix1"},
    {"F6", "A=12 X=10 CC=E5", "A=00 CC=E3", 3, "LDA ix leaves C"},
    {"B7 50", "A=80", "M0050=80 CC=E4", 4, "STA sets N from the stored byte"},
    {"C7 01 50", "M0150=55", "M0150=00 CC=E2", 5, "STA ext sets Z"},
    {"D7 01 40", "A=12 X=10", "M0150=12", 6, "STA ix2"},
    {"E7 F8", "A=34 X=10", "M0108=34", 5, "STA ix1"},
    {"F7", "A=FF X=10", "M0010=FF CC=E4", 4, "STA ix"},
    {"A8 FF", "A=0F", "A=F0 CC=E4", 2, "EOR imm"},
    {"B8 50", "A=AA M0050=AA", "A=00 CC=E2", 3, "EOR dir"},
    {"C8 01 50", "A=01 M0150=03", "A=02", 4, "EOR ext"},
    {"D8 01 40", "A=80 X=10", "CC=E4", 5, "EOR ix2"},
    {"E8 F8", "A=FF X=10 M0108=0F", "A=F0 CC=E4", 4, "EOR ix1"},
    {"F8", "X=10", "CC=E2", 3, "EOR ix"},
    {"AA 80", "A=01", "A=81 CC=E4", 2, "ORA imm"},
    {"BA 50", "", "CC=E2", 3, "ORA dir"},
    {"CA 01 50", "A=0F M0150=F0", "A=FF CC=E4", 4, "ORA ext"},
    {"DA 01 40", "A=10 X=10 M0150=01", "A=11", 5, "ORA ix2"},
    {"EA F8", "X=10 M0108=40", "A=40", 4, "ORA ix1"},
    {"FA", "A=80 X=10 CC=E1", "CC=E5", 3, "ORA ix leaves C"},
    {"AE 80", "", "X=80 CC=E4", 2, "LDX imm"},
    {"BE 50", "X=10", "X=00 CC=E2", 3, "LDX dir"},
    {"CE 01 50", "M0150=7F", "X=7F", 4, "LDX ext"},
    {"DE 01 40", "X=10 M0150=01", "X=01", 5, "LDX ix2"},
    {"EE F8", "X=10 M0108=FF", "X=FF CC=E4", 4, "LDX ix1"},
    {"FE", "X=10 M0010=20", "X=20", 3, "LDX ix"},
    {"BF 50", "X=80", "M0050=80 CC=E4", 4, "STX dir"},
    {"CF 01 50", "M0150=55", "M0150=00 CC=E2", 5, "STX ext"},
    {"DF 01 40", "X=10", "M0150=10", 6, "STX ix2"},
    {"EF F8", "X=10", "M0108=10", 5, "STX ix1"},
    {"FF", "X=10", "M0010=10", 4, "STX ix"},
};

constexpr CpuVector kReadModifyWriteVectors[] = {
    {"30 50", "M0050=01", "M0050=FF CC=E5", 5, "NEG dir"},
    {"40", "CC=E1", "CC=E2", 3, "NEG $00 clears C"},
    {"40", "A=80", "CC=E5", 3, "NEG $80 gives $80 with C"},
    {"50", "X=80", "CC=E5", 3, "NEGX"},
    {"60 F8", "X=10 M0108=7F", "M0108=81 CC=E5", 6, "NEG ix1"},
    {"70", "X=10 M0010=FF", "M0010=01 CC=E1", 5, "NEG ix"},
    {"33 50", "", "M0050=FF CC=E5", 5, "COM dir"},
    {"43", "", "A=FF CC=E5", 3, "COMA sets C"},
    {"53", "X=FF", "X=00 CC=E3", 3, "COMX"},
    {"63 F8", "X=10 M0108=55", "M0108=AA CC=E5", 6, "COM ix1"},
    {"73", "X=10 M0010=F0", "M0010=0F CC=E1", 5, "COM ix"},
    {"34 50", "M0050=81", "M0050=40 CC=E1", 5, "LSR dir"},
    {"44", "A=01 CC=E4", "A=00 CC=E3", 3, "LSRA clears N"},
    {"54", "X=FE CC=E1", "X=7F CC=E0", 3, "LSRX"},
    {"64 F8", "X=10 M0108=02", "M0108=01", 6, "LSR ix1"},
    {"74", "X=10 M0010=FF", "M0010=7F CC=E1", 5, "LSR ix"},
    {"36 50", "M0050=01", "M0050=00 CC=E3", 5, "ROR dir"},
    {"46", "CC=E1", "A=80 CC=E4", 3, "RORA through C"},
    {"56", "X=03 CC=E1", "X=81 CC=E5", 3, "RORX"},
    {"66 F8", "X=10 M0108=02", "M0108=01", 6, "ROR ix1"},
    {"76", "X=10 CC=E1 M0010=FF", "CC=E5", 5, "ROR ix"},
    {"37 50", "M0050=80", "M0050=C0 CC=E4", 5, "ASR dir keeps bit 7"},
    {"47", "A=81", "A=C0 CC=E5", 3, "ASRA"},
    {"57", "X=01", "X=00 CC=E3", 3, "ASRX"},
    {"67 F8", "X=10 M0108=7E", "M0108=3F", 6, "ASR ix1"},
    {"77", "X=10 M0010=FF", "CC=E5", 5, "ASR ix"},
    {"38 50", "M0050=80", "M0050=00 CC=E3", 5, "ASL dir"},
    {"48", "A=40", "A=80 CC=E4", 3, "ASLA"},
    {"58", "X=C1", "X=82 CC=E5", 3, "ASLX"},
    {"68 F8", "X=10 M0108=01", "M0108=02", 6, "ASL ix1"},
    {"78", "X=10 M0010=7F", "M0010=FE CC=E4", 5, "ASL ix"},
    {"39 50", "M0050=80", "M0050=00 CC=E3", 5, "ROL dir"},
    {"49", "CC=E1", "A=01 CC=E0", 3, "ROLA through C"},
    {"59", "X=7F CC=E1", "X=FF CC=E4", 3, "ROLX"},
    {"69 F8", "X=10 CC=E1 M0108=80", "M0108=01", 6, "ROL ix1"},
    {"79", "X=10 M0010=40", "M0010=80 CC=E4", 5, "ROL ix"},
    {"3A 50", "CC=E1 M0050=01", "M0050=00 CC=E3", 5, "DEC dir leaves C"},
    {"4A", "", "A=FF CC=E4", 3, "DECA"},
    {"5A", "X=80", "X=7F", 3, "DECX"},
    {"6A F8", "X=10 M0108=02", "M0108=01", 6, "DEC ix1"},
    {"7A", "X=10 CC=E1", "M0010=FF CC=E5", 5, "DEC ix"},
    {"3C 50", "M0050=7F", "M0050=80 CC=E4", 5, "INC dir"},
    {"4C", "A=FF", "A=00 CC=E2", 3, "INCA leaves C clear"},
    {"5C", "X=FF CC=E1", "X=00 CC=E3", 3, "INCX leaves C set"},
    {"6C F8", "X=10", "M0108=01", 6, "INC ix1"},
    {"7C", "X=10 M0010=0F", "M0010=10", 5, "INC ix"},
    {"3D 50", "CC=E1", "CC=E3", 4, "TST dir leaves C"},
    {"4D", "A=80", "CC=E4", 3, "TSTA"},
    {"5D", "X=01 CC=E6", "CC=E0", 3, "TSTX"},
    {"6D F8", "X=10 M0108=FF", "CC=E4", 5, "TST ix1"},
    {"7D", "X=10", "CC=E2", 4, "TST ix"},
    {"3F 50", "CC=E5 M0050=AA", "M0050=00 CC=E3", 5, "CLR dir leaves C"},
    {"4F", "A=55", "A=00 CC=E2", 3, "CLRA"},
    {"5F", "X=FF", "X=00 CC=E2", 3, "CLRX"},
    {"6F F8", "X=10 M0108=12", "M0108=00 CC=E2", 6, "CLR ix1"},
    {"7F", "X=10 M0010=34", "M0010=00 CC=E2", 5, "CLR ix"},
};

// Branches at $0100 with offset $10 land on $0112 when taken and $0102 when not.
constexpr CpuVector kBranchVectors[] = {
    {"20 10", "", "PC=0112", 3, "BRA"},
    {"20 FE", "", "PC=0100", 3, "BRA to itself"},
    {"20 20", "PC=01F0", "PC=0212", 3, "BRA forward across a page end"},
    {"20 80", "PC=0200", "PC=0182", 3, "BRA back across a page end"},
    {"20 10", "PC=FFFE", "PC=0010", 3, "BRA wraps past $FFFF"},
    {"21 10", "", "", 3, "BRN never"},
    {"22 10", "", "PC=0112", 3, "BHI taken"},
    {"22 10", "CC=E2", "", 3, "BHI not taken on Z"},
    {"22 10", "CC=E1", "", 3, "BHI not taken on C"},
    {"23 10", "CC=E1", "PC=0112", 3, "BLS taken on C"},
    {"23 10", "CC=E2", "PC=0112", 3, "BLS taken on Z"},
    {"23 10", "", "", 3, "BLS not taken"},
    {"24 10", "", "PC=0112", 3, "BCC taken"},
    {"24 10", "CC=E1", "", 3, "BCC not taken"},
    {"25 10", "CC=E1", "PC=0112", 3, "BCS taken"},
    {"25 10", "", "", 3, "BCS not taken"},
    {"26 10", "", "PC=0112", 3, "BNE taken"},
    {"26 10", "CC=E2", "", 3, "BNE not taken"},
    {"27 10", "CC=E2", "PC=0112", 3, "BEQ taken"},
    {"27 10", "", "", 3, "BEQ not taken"},
    {"28 10", "", "PC=0112", 3, "BHCC taken"},
    {"28 10", "CC=F0", "", 3, "BHCC not taken"},
    {"29 10", "CC=F0", "PC=0112", 3, "BHCS taken"},
    {"29 10", "", "", 3, "BHCS not taken"},
    {"2A 10", "", "PC=0112", 3, "BPL taken"},
    {"2A 10", "CC=E4", "", 3, "BPL not taken"},
    {"2B 10", "CC=E4", "PC=0112", 3, "BMI taken"},
    {"2B 10", "", "", 3, "BMI not taken"},
    {"2C 10", "", "PC=0112", 3, "BMC taken"},
    {"2C 10", "CC=E8", "", 3, "BMC not taken"},
    {"2D 10", "CC=E8", "PC=0112", 3, "BMS taken"},
    {"2D 10", "", "", 3, "BMS not taken"},
    {"2E 10", "", "", 3, "BIL not taken with the pin high"},
    {"2E 10", "CC=E8 IRQ=LOW", "PC=0112", 3, "BIL reads the pin, not I"},
    {"2F 10", "", "PC=0112", 3, "BIH taken with the pin high"},
    {"2F 10", "IRQ=LOW", "", 3, "BIH not taken with the pin low"},
    {"AD 10", "", "PC=0112 SP=FD M00FF=02 M00FE=01", 6, "BSR pushes PCL then PCH"},
    {"AD FE", "", "PC=0100 SP=FD M00FF=02 M00FE=01", 6, "BSR backwards"},
};

// Bit tests at $0100 with offset $10 land on $0113 when taken and $0103 when not.
constexpr CpuVector kBitVectors[] = {
    {"00 50 10", "M0050=01", "PC=0113 CC=E1", 5, "BRSET0 taken, C = the bit"},
    {"01 50 10", "M0050=01", "CC=E1", 5, "BRCLR0 not taken still copies the bit"},
    {"02 50 10", "CC=E1 M0050=FD", "CC=E0", 5, "BRSET1 not taken clears C"},
    {"03 50 10", "CC=E1 M0050=FD", "PC=0113 CC=E0", 5, "BRCLR1 taken"},
    {"04 50 10", "M0050=04", "PC=0113 CC=E1", 5, "BRSET2"},
    {"05 50 10", "", "PC=0113", 5, "BRCLR2"},
    {"06 50 FD", "M0050=08", "PC=0100 CC=E1", 5, "BRSET3 offset counts from the next instruction"},
    {"07 50 10", "M0050=08", "CC=E1", 5, "BRCLR3 not taken"},
    {"08 50 10", "M0050=10", "PC=0113 CC=E1", 5, "BRSET4"},
    {"09 50 10", "M0050=EF", "PC=0113", 5, "BRCLR4"},
    {"0A 50 10", "M0050=DF", "", 5, "BRSET5 not taken"},
    {"0B 50 10", "M0050=20", "CC=E1", 5, "BRCLR5 not taken"},
    {"0C 50 10", "M0050=40", "PC=0113 CC=E1", 5, "BRSET6"},
    {"0D 50 10", "", "PC=0113", 5, "BRCLR6"},
    {"0E 50 7F", "PC=01F0 M0050=80", "PC=0272 CC=E1", 5, "BRSET7 across a page end"},
    {"0F 50 80", "M0050=7F", "PC=0083", 5, "BRCLR7 back across a page end"},
    {"10 50", "CC=E5", "M0050=01", 5, "BSET0 changes no flag"},
    {"11 50", "M0050=FF", "M0050=FE", 5, "BCLR0"},
    {"12 50", "", "M0050=02", 5, "BSET1"},
    {"13 50", "M0050=FF", "M0050=FD", 5, "BCLR1"},
    {"14 50", "", "M0050=04", 5, "BSET2"},
    {"15 50", "M0050=FF", "M0050=FB", 5, "BCLR2"},
    {"16 50", "", "M0050=08", 5, "BSET3"},
    {"17 50", "M0050=FF", "M0050=F7", 5, "BCLR3"},
    {"18 50", "", "M0050=10", 5, "BSET4"},
    {"19 50", "M0050=FF", "M0050=EF", 5, "BCLR4"},
    {"1A 50", "", "M0050=20", 5, "BSET5"},
    {"1B 50", "M0050=FF", "M0050=DF", 5, "BCLR5"},
    {"1C 50", "", "M0050=40", 5, "BSET6"},
    {"1D 50", "M0050=FF", "M0050=BF", 5, "BCLR6"},
    {"1E 50", "", "M0050=80", 5, "BSET7"},
    {"1F 50", "CC=E5 M0050=FF", "M0050=7F", 5, "BCLR7 changes no flag"},
};

constexpr CpuVector kControlVectors[] = {
    {"BC 50", "", "PC=0050", 2, "JMP dir"},
    {"CC 12 34", "", "PC=1234", 3, "JMP ext"},
    {"DC 01 40", "X=10", "PC=0150", 4, "JMP ix2"},
    {"EC F8", "X=10", "PC=0108", 3, "JMP ix1"},
    {"FC", "X=10", "PC=0010", 2, "JMP ix"},
    {"BD 50", "", "PC=0050 SP=FD M00FF=02 M00FE=01", 5, "JSR dir"},
    {"CD 12 34", "", "PC=1234 SP=FD M00FF=03 M00FE=01", 6, "JSR ext"},
    {"DD 01 40", "X=10", "PC=0150 SP=FD M00FF=03 M00FE=01", 7, "JSR ix2"},
    {"ED F8", "X=10", "PC=0108 SP=FD M00FF=02 M00FE=01", 6, "JSR ix1"},
    {"FD", "X=10", "PC=0010 SP=FD M00FF=01 M00FE=01", 5, "JSR ix"},
    {"BD 50", "SP=C0", "PC=0050 SP=FE M00C0=02 M00FF=01", 5, "JSR wraps the stack at $C0"},
    {"81", "SP=FD M00FE=12 M00FF=34", "PC=1234 SP=FF", 6, "RTS"},
    {"81", "M00C0=02 M00C1=00", "PC=0200 SP=C1", 6, "RTS wraps the stack at $FF"},
    {"80", "CC=E8 SP=FA M00FB=E0 M00FC=11 M00FD=22 M00FE=02 M00FF=35",
     "PC=0235 A=11 X=22 SP=FF CC=E0", 9, "RTI restores I"},
    {"80", "SP=FA M00FB=1B", "PC=0000 SP=FF CC=FB", 9, "RTI reloads H and keeps bits 7-5"},
    {"83", "PC=0234 A=11 X=22 M1FFC=03 M1FFD=00",
     "PC=0300 SP=FA CC=E8 M00FF=35 M00FE=02 M00FD=22 M00FC=11 M00FB=E0", 10,
     "SWI stacks PC after it, X, A, CC", StepResult::kSwi},
    {"8E", "CC=E8", "CC=E0", 2, "STOP clears I", StepResult::kStop},
    {"8F", "CC=E8", "CC=E0", 2, "WAIT clears I", StepResult::kWait},
    {"42", "A=FF X=FF CC=F7", "A=01 X=FE CC=E6", 11, "MUL clears H and C, leaves N and Z"},
    {"42", "A=10 X=10", "A=00 X=01", 11, "MUL high byte in X"},
    {"97", "A=5A", "X=5A", 2, "TAX"},
    {"98", "CC=E1", "CC=E0", 2, "CLC"},
    {"99", "", "CC=E1", 2, "SEC"},
    {"9A", "CC=E8", "CC=E0", 2, "CLI"},
    {"9B", "", "CC=E8", 2, "SEI"},
    {"9C", "SP=C5", "SP=FF", 2, "RSP"},
    {"9D", "", "", 2, "NOP"},
    {"9F", "X=A5", "A=A5", 2, "TXA"},
};

TEST(Cpu05, Arithmetic) { run_vectors(kArithmeticVectors); }
TEST(Cpu05, Logic) { run_vectors(kLogicVectors); }
TEST(Cpu05, ReadModifyWrite) { run_vectors(kReadModifyWriteVectors); }
TEST(Cpu05, Branches) { run_vectors(kBranchVectors); }
TEST(Cpu05, BitInstructions) { run_vectors(kBitVectors); }
TEST(Cpu05, Control) { run_vectors(kControlVectors); }

TEST(Cpu05, VectorsCoverEveryLegalOpcode) {
  std::set<unsigned> covered;
  for (std::span<const CpuVector> table :
       {std::span<const CpuVector>(kArithmeticVectors), std::span<const CpuVector>(kLogicVectors),
        std::span<const CpuVector>(kReadModifyWriteVectors),
        std::span<const CpuVector>(kBranchVectors), std::span<const CpuVector>(kBitVectors),
        std::span<const CpuVector>(kControlVectors)}) {
    for (const CpuVector& vector : table) covered.insert(code_bytes(vector.code).front());
  }
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    if (kOpcodeTable[opcode].op != Op::kIllegal) {
      EXPECT_TRUE(covered.count(opcode)) << "no vector for opcode " << hex2(opcode);
    }
  }
}

TEST(Cpu05, IllegalOpcodesAreReportedAndNotExecuted) {
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    if (kOpcodeTable[opcode].op != Op::kIllegal) continue;
    Bus bus;
    Cpu05 cpu(bus);
    const Registers regs{0x0200, 0x12, 0x34, 0xF0, 0xE5};
    cpu.set_registers(regs);
    bus.write(0x0200, static_cast<uint8_t>(opcode));
    bus.write(0x0201, 0x50);
    EXPECT_EQ(cpu.step(), StepResult::kIllegal) << hex2(opcode);
    EXPECT_EQ(cpu.registers(), regs) << hex2(opcode);
    EXPECT_EQ(cpu.cycles(), 0u) << hex2(opcode);
    EXPECT_EQ(bus.peek(0x0050), 0) << hex2(opcode);
  }
}

TEST(Cpu05, PowerUpState) {
  Bus bus;
  Cpu05 cpu(bus);
  cpu.set_registers(Registers{0x1234, 1, 2, 0xC1, 0xFF});
  cpu.power_up();
  EXPECT_EQ(register_line(cpu.registers()), "PC=0100 A=00 X=00 SP=00FF CC=E8");
}

TEST(Cpu05, RegistersKeepStackPageAndFixedBits) {
  Bus bus;
  Cpu05 cpu(bus);
  cpu.set_registers(Registers{0x0100, 0, 0, 0x05, 0x01});
  EXPECT_EQ(cpu.registers().sp, 0xC5);
  EXPECT_EQ(cpu.registers().cc, 0xE1);
}

TEST(Cpu05, SwiFramePulledByTheMonitorRestoresTheCaller) {
  Bus bus;
  Cpu05 cpu(bus);
  const Registers caller{0x0234, 0x11, 0x22, 0xFF, 0xE1};
  cpu.set_registers(caller);
  bus.write(0x0234, 0x83);
  ASSERT_EQ(cpu.step(), StepResult::kSwi);
  cpu.pull_interrupt_frame();
  Registers after = caller;
  after.pc = 0x0235;
  EXPECT_EQ(register_line(cpu.registers()), register_line(after));
}

}  // namespace
}  // namespace evm
