#include "core/opcode_table.h"

#include <gtest/gtest.h>

namespace evm {
namespace {

TEST(OpcodeTable, LegalOpcodesHaveLengthAndCycles) {
  int legal = 0;
  for (const OpcodeRow& row : kOpcodeTable) {
    if (row.op == Op::kIllegal) continue;
    ++legal;
    EXPECT_FALSE(row.mnemonic.empty());
    EXPECT_GE(row.bytes, 1);
    EXPECT_GE(row.cycles, 2);
  }
  EXPECT_EQ(legal, 210);
}

}  // namespace
}  // namespace evm
