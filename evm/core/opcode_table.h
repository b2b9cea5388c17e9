// The CPU05 opcode table: one row per opcode with its mnemonic, addressing mode, length,
// cycle count and operation. The executor, the disassembler and the one-line assembler all
// read it, so an instruction is described in one place only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace evm {

// Addressing modes, named as in the data sheet's opcode map.
enum class Mode : uint8_t {
  kInh,   // no operand, or a register (RTS, MUL, TAX)
  kInhA,  // read-modify-write on A (NEGA)
  kInhX,  // read-modify-write on X (NEGX)
  kImm,   // #ii
  kDir,   // $00dd
  kExt,   // $hhll
  kIx,    // X
  kIx1,   // X + ff, unsigned, reaching $01FE
  kIx2,   // X + $eeff, 16-bit sum
  kRel,   // next instruction + signed rr
  kBsc,   // bit n of $00dd
  kBtb,   // bit n of $00dd, then next instruction + signed rr
};

enum class Op : uint8_t {
  kIllegal,
  // bit manipulation
  kBrset,
  kBrclr,
  kBset,
  kBclr,
  // branches
  kBra,
  kBrn,
  kBhi,
  kBls,
  kBcc,
  kBcs,
  kBne,
  kBeq,
  kBhcc,
  kBhcs,
  kBpl,
  kBmi,
  kBmc,
  kBms,
  kBil,
  kBih,
  kBsr,
  // read-modify-write
  kNeg,
  kCom,
  kLsr,
  kRor,
  kAsr,
  kAsl,
  kRol,
  kDec,
  kInc,
  kTst,
  kClr,
  // control
  kRti,
  kRts,
  kSwi,
  kStop,
  kWait,
  kMul,
  kTax,
  kClc,
  kSec,
  kCli,
  kSei,
  kRsp,
  kNop,
  kTxa,
  // register and memory
  kSub,
  kCmp,
  kSbc,
  kCpx,
  kAnd,
  kBit,
  kLda,
  kSta,
  kEor,
  kAdc,
  kOra,
  kAdd,
  kJmp,
  kJsr,
  kLdx,
  kStx,
  kCount,
};

struct OpcodeRow {
  std::string_view mnemonic;  // empty for an illegal opcode
  Mode mode;
  uint8_t bytes;   // whole instruction, opcode included; 0 for an illegal opcode
  uint8_t cycles;  // 0 for an illegal opcode
  Op op;
  uint8_t bit;  // bit number of BRSET, BRCLR, BSET, BCLR
};

namespace opcode_table_detail {

// Mnemonics of each operation: the memory form, the A form and the X form.
inline constexpr std::array<std::array<std::string_view, 3>, static_cast<size_t>(Op::kCount)>
    kNames = {{
        {"", "", ""},
        {"BRSET", "", ""},
        {"BRCLR", "", ""},
        {"BSET", "", ""},
        {"BCLR", "", ""},
        {"BRA", "", ""},
        {"BRN", "", ""},
        {"BHI", "", ""},
        {"BLS", "", ""},
        {"BCC", "", ""},
        {"BCS", "", ""},
        {"BNE", "", ""},
        {"BEQ", "", ""},
        {"BHCC", "", ""},
        {"BHCS", "", ""},
        {"BPL", "", ""},
        {"BMI", "", ""},
        {"BMC", "", ""},
        {"BMS", "", ""},
        {"BIL", "", ""},
        {"BIH", "", ""},
        {"BSR", "", ""},
        {"NEG", "NEGA", "NEGX"},
        {"COM", "COMA", "COMX"},
        {"LSR", "LSRA", "LSRX"},
        {"ROR", "RORA", "RORX"},
        {"ASR", "ASRA", "ASRX"},
        {"ASL", "ASLA", "ASLX"},
        {"ROL", "ROLA", "ROLX"},
        {"DEC", "DECA", "DECX"},
        {"INC", "INCA", "INCX"},
        {"TST", "TSTA", "TSTX"},
        {"CLR", "CLRA", "CLRX"},
        {"RTI", "", ""},
        {"RTS", "", ""},
        {"SWI", "", ""},
        {"STOP", "", ""},
        {"WAIT", "", ""},
        {"MUL", "", ""},
        {"TAX", "", ""},
        {"CLC", "", ""},
        {"SEC", "", ""},
        {"CLI", "", ""},
        {"SEI", "", ""},
        {"RSP", "", ""},
        {"NOP", "", ""},
        {"TXA", "", ""},
        {"SUB", "", ""},
        {"CMP", "", ""},
        {"SBC", "", ""},
        {"CPX", "", ""},
        {"AND", "", ""},
        {"BIT", "", ""},
        {"LDA", "", ""},
        {"STA", "", ""},
        {"EOR", "", ""},
        {"ADC", "", ""},
        {"ORA", "", ""},
        {"ADD", "", ""},
        {"JMP", "", ""},
        {"JSR", "", ""},
        {"LDX", "", ""},
        {"STX", "", ""},
    }};

// Instruction length by addressing mode.
constexpr uint8_t length_of(Mode mode) {
  switch (mode) {
    case Mode::kInh:
    case Mode::kInhA:
    case Mode::kInhX:
    case Mode::kIx:
      return 1;
    case Mode::kImm:
    case Mode::kDir:
    case Mode::kIx1:
    case Mode::kRel:
    case Mode::kBsc:
      return 2;
    case Mode::kExt:
    case Mode::kIx2:
    case Mode::kBtb:
      return 3;
  }
  return 0;
}

struct Cell {
  Op op = Op::kIllegal;
  Mode mode = Mode::kInh;
  uint8_t cycles = 0;
};

using enum Op;
using enum Mode;
inline constexpr Cell kBlank{};

// The opcode map as the data sheet draws it: a row per low nibble, a column per high nibble.
// clang-format off
inline constexpr Cell kMap[16][16] = {
//        0 BTB           1 BSC          2 REL          3 DIR          4 INH A         5 INH X         6 IX1          7 IX          8 INH           9 INH          A IMM          B DIR          C EXT          D IX2          E IX1          F IX
/* 0 */ {{kBrset,kBtb,5}, {kBset,kBsc,5}, {kBra,kRel,3},  {kNeg,kDir,5}, {kNeg,kInhA,3}, {kNeg,kInhX,3}, {kNeg,kIx1,6}, {kNeg,kIx,5}, {kRti,kInh,9},  kBlank,         {kSub,kImm,2}, {kSub,kDir,3}, {kSub,kExt,4}, {kSub,kIx2,5}, {kSub,kIx1,4}, {kSub,kIx,3}},
/* 1 */ {{kBrclr,kBtb,5}, {kBclr,kBsc,5}, {kBrn,kRel,3},  kBlank,        kBlank,         kBlank,         kBlank,        kBlank,       {kRts,kInh,6},  kBlank,         {kCmp,kImm,2}, {kCmp,kDir,3}, {kCmp,kExt,4}, {kCmp,kIx2,5}, {kCmp,kIx1,4}, {kCmp,kIx,3}},
/* 2 */ {{kBrset,kBtb,5}, {kBset,kBsc,5}, {kBhi,kRel,3},  kBlank,        {kMul,kInh,11}, kBlank,         kBlank,        kBlank,       kBlank,         kBlank,         {kSbc,kImm,2}, {kSbc,kDir,3}, {kSbc,kExt,4}, {kSbc,kIx2,5}, {kSbc,kIx1,4}, {kSbc,kIx,3}},
/* 3 */ {{kBrclr,kBtb,5}, {kBclr,kBsc,5}, {kBls,kRel,3},  {kCom,kDir,5}, {kCom,kInhA,3}, {kCom,kInhX,3}, {kCom,kIx1,6}, {kCom,kIx,5}, {kSwi,kInh,10}, kBlank,         {kCpx,kImm,2}, {kCpx,kDir,3}, {kCpx,kExt,4}, {kCpx,kIx2,5}, {kCpx,kIx1,4}, {kCpx,kIx,3}},
/* 4 */ {{kBrset,kBtb,5}, {kBset,kBsc,5}, {kBcc,kRel,3},  {kLsr,kDir,5}, {kLsr,kInhA,3}, {kLsr,kInhX,3}, {kLsr,kIx1,6}, {kLsr,kIx,5}, kBlank,         kBlank,         {kAnd,kImm,2}, {kAnd,kDir,3}, {kAnd,kExt,4}, {kAnd,kIx2,5}, {kAnd,kIx1,4}, {kAnd,kIx,3}},
/* 5 */ {{kBrclr,kBtb,5}, {kBclr,kBsc,5}, {kBcs,kRel,3},  kBlank,        kBlank,         kBlank,         kBlank,        kBlank,       kBlank,         kBlank,         {kBit,kImm,2}, {kBit,kDir,3}, {kBit,kExt,4}, {kBit,kIx2,5}, {kBit,kIx1,4}, {kBit,kIx,3}},
/* 6 */ {{kBrset,kBtb,5}, {kBset,kBsc,5}, {kBne,kRel,3},  {kRor,kDir,5}, {kRor,kInhA,3}, {kRor,kInhX,3}, {kRor,kIx1,6}, {kRor,kIx,5}, kBlank,         kBlank,         {kLda,kImm,2}, {kLda,kDir,3}, {kLda,kExt,4}, {kLda,kIx2,5}, {kLda,kIx1,4}, {kLda,kIx,3}},
/* 7 */ {{kBrclr,kBtb,5}, {kBclr,kBsc,5}, {kBeq,kRel,3},  {kAsr,kDir,5}, {kAsr,kInhA,3}, {kAsr,kInhX,3}, {kAsr,kIx1,6}, {kAsr,kIx,5}, kBlank,         {kTax,kInh,2},  kBlank,        {kSta,kDir,4}, {kSta,kExt,5}, {kSta,kIx2,6}, {kSta,kIx1,5}, {kSta,kIx,4}},
/* 8 */ {{kBrset,kBtb,5}, {kBset,kBsc,5}, {kBhcc,kRel,3}, {kAsl,kDir,5}, {kAsl,kInhA,3}, {kAsl,kInhX,3}, {kAsl,kIx1,6}, {kAsl,kIx,5}, kBlank,         {kClc,kInh,2},  {kEor,kImm,2}, {kEor,kDir,3}, {kEor,kExt,4}, {kEor,kIx2,5}, {kEor,kIx1,4}, {kEor,kIx,3}},
/* 9 */ {{kBrclr,kBtb,5}, {kBclr,kBsc,5}, {kBhcs,kRel,3}, {kRol,kDir,5}, {kRol,kInhA,3}, {kRol,kInhX,3}, {kRol,kIx1,6}, {kRol,kIx,5}, kBlank,         {kSec,kInh,2},  {kAdc,kImm,2}, {kAdc,kDir,3}, {kAdc,kExt,4}, {kAdc,kIx2,5}, {kAdc,kIx1,4}, {kAdc,kIx,3}},
/* A */ {{kBrset,kBtb,5}, {kBset,kBsc,5}, {kBpl,kRel,3},  {kDec,kDir,5}, {kDec,kInhA,3}, {kDec,kInhX,3}, {kDec,kIx1,6}, {kDec,kIx,5}, kBlank,         {kCli,kInh,2},  {kOra,kImm,2}, {kOra,kDir,3}, {kOra,kExt,4}, {kOra,kIx2,5}, {kOra,kIx1,4}, {kOra,kIx,3}},
/* B */ {{kBrclr,kBtb,5}, {kBclr,kBsc,5}, {kBmi,kRel,3},  kBlank,        kBlank,         kBlank,         kBlank,        kBlank,       kBlank,         {kSei,kInh,2},  {kAdd,kImm,2}, {kAdd,kDir,3}, {kAdd,kExt,4}, {kAdd,kIx2,5}, {kAdd,kIx1,4}, {kAdd,kIx,3}},
/* C */ {{kBrset,kBtb,5}, {kBset,kBsc,5}, {kBmc,kRel,3},  {kInc,kDir,5}, {kInc,kInhA,3}, {kInc,kInhX,3}, {kInc,kIx1,6}, {kInc,kIx,5}, kBlank,         {kRsp,kInh,2},  kBlank,        {kJmp,kDir,2}, {kJmp,kExt,3}, {kJmp,kIx2,4}, {kJmp,kIx1,3}, {kJmp,kIx,2}},
/* D */ {{kBrclr,kBtb,5}, {kBclr,kBsc,5}, {kBms,kRel,3},  {kTst,kDir,4}, {kTst,kInhA,3}, {kTst,kInhX,3}, {kTst,kIx1,5}, {kTst,kIx,4}, kBlank,         {kNop,kInh,2},  {kBsr,kRel,6}, {kJsr,kDir,5}, {kJsr,kExt,6}, {kJsr,kIx2,7}, {kJsr,kIx1,6}, {kJsr,kIx,5}},
/* E */ {{kBrset,kBtb,5}, {kBset,kBsc,5}, {kBil,kRel,3},  kBlank,        kBlank,         kBlank,         kBlank,        kBlank,       {kStop,kInh,2}, kBlank,         {kLdx,kImm,2}, {kLdx,kDir,3}, {kLdx,kExt,4}, {kLdx,kIx2,5}, {kLdx,kIx1,4}, {kLdx,kIx,3}},
/* F */ {{kBrclr,kBtb,5}, {kBclr,kBsc,5}, {kBih,kRel,3},  {kClr,kDir,5}, {kClr,kInhA,3}, {kClr,kInhX,3}, {kClr,kIx1,6}, {kClr,kIx,5}, {kWait,kInh,2}, {kTxa,kInh,2},  kBlank,        {kStx,kDir,4}, {kStx,kExt,5}, {kStx,kIx2,6}, {kStx,kIx1,5}, {kStx,kIx,4}},
};
// clang-format on

constexpr std::string_view mnemonic_of(Op op, Mode mode) {
  const auto& names = kNames[static_cast<size_t>(op)];
  return names[mode == kInhA ? 1 : mode == kInhX ? 2 : 0];
}

constexpr std::array<OpcodeRow, 256> build_table() {
  std::array<OpcodeRow, 256> table{};
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    const Cell& cell = kMap[opcode & 0x0F][opcode >> 4];
    OpcodeRow& row = table[opcode];
    row.op = cell.op;
    row.mode = cell.mode;
    row.cycles = cell.cycles;
    row.bytes = cell.op == kIllegal ? 0 : length_of(cell.mode);
    row.mnemonic = mnemonic_of(cell.op, cell.mode);
    row.bit = static_cast<uint8_t>((opcode >> 1) & 7);
  }
  return table;
}

}  // namespace opcode_table_detail

// The 256 rows, indexed by opcode.
inline constexpr std::array<OpcodeRow, 256> kOpcodeTable = opcode_table_detail::build_table();

static_assert(kOpcodeTable[0xA6].mnemonic == "LDA" && kOpcodeTable[0xA6].bytes == 2);
static_assert(kOpcodeTable[0x4F].mnemonic == "CLRA" && kOpcodeTable[0x4F].mode == Mode::kInhA);
static_assert(kOpcodeTable[0x0F].op == Op::kBrclr && kOpcodeTable[0x0F].bit == 7);
static_assert(kOpcodeTable[0xAD].mnemonic == "BSR" && kOpcodeTable[0xAD].mode == Mode::kRel);
static_assert(kOpcodeTable[0x31].op == Op::kIllegal && kOpcodeTable[0x31].bytes == 0);

}  // namespace evm
