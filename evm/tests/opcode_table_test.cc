// The core's opcode table against the data sheet's instruction table, row by row:
// mnemonic, addressing mode, bytes and cycles of every opcode, and which are illegal.
#include "core/opcode_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "datasheet_table.h"

namespace evm {
namespace {

using testing::DatasheetRow;
using testing::kDatasheetRows;

std::string_view mode_name(Mode mode) {
  switch (mode) {
    case Mode::kInh:
      return "INH";
    case Mode::kInhA:
      return "INHA";
    case Mode::kInhX:
      return "INHX";
    case Mode::kImm:
      return "IMM";
    case Mode::kDir:
      return "DIR";
    case Mode::kExt:
      return "EXT";
    case Mode::kIx:
      return "IX";
    case Mode::kIx1:
      return "IX1";
    case Mode::kIx2:
      return "IX2";
    case Mode::kRel:
      return "REL";
    case Mode::kBsc:
      return "BSC";
    case Mode::kBtb:
      return "BTB";
  }
  return "?";
}

// The data sheet's name as the core spells it: the first of two names ("ASL/LSL"), and the
// bit instructions without their bit number, which the core keeps apart.
std::string core_spelling(const DatasheetRow& row) {
  std::string name(row.mnemonic.substr(0, row.mnemonic.find('/')));
  if (row.mode == "BSC" || row.mode == "BTB") name.pop_back();
  return name;
}

TEST(OpcodeTable, EveryRowAgreesWithTheDatasheet) {
  std::array<const DatasheetRow*, 256> sheet{};
  for (const DatasheetRow& row : kDatasheetRows) sheet[row.opcode] = &row;
  for (unsigned opcode = 0; opcode < 256; ++opcode) {
    const OpcodeRow& core = kOpcodeTable[opcode];
    const DatasheetRow* row = sheet[opcode];
    SCOPED_TRACE(::testing::Message() << "opcode $" << std::hex << std::uppercase << opcode);
    if (row == nullptr) {
      EXPECT_EQ(core.op, Op::kIllegal) << "illegal on the HC05";
      EXPECT_EQ(core.bytes, 0);
      continue;
    }
    EXPECT_EQ(core.mnemonic, core_spelling(*row));
    EXPECT_EQ(mode_name(core.mode), row->mode);
    EXPECT_EQ(core.bytes, row->bytes);
    EXPECT_EQ(core.cycles, row->cycles);
    if (row->mode == "BSC" || row->mode == "BTB") {
      EXPECT_EQ(core.bit, row->mnemonic.back() - '0') << row->mnemonic;
    }
  }
}

}  // namespace
}  // namespace evm
