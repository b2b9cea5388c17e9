// A second CPU05, for differential tests of the core: written from the data sheet's
// descriptions alone (the instruction table, the addressing modes, the flag formulas and
// the stacking order), sharing no code or table with evm/core. It favours being plainly
// right over being fast: each instruction is looked up by its data-sheet mnemonic.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "datasheet_table.h"

namespace evm::testing {

struct ReferenceState {
  uint16_t pc = 0;
  uint8_t a = 0;
  uint8_t x = 0;
  uint8_t sp = 0xFF;  // $C0-$FF
  uint8_t cc = 0xE0;  // 1 1 1 H I N Z C
  uint64_t cycles = 0;
};

// How an instruction ended: as any other, or one that stops a run on the board.
enum class ReferenceEnd { kNext, kSwi, kStop, kWait, kIllegal };

class ReferenceCpu05 {
 public:
  ReferenceCpu05();

  ReferenceState state;
  std::array<uint8_t, 0x10000> memory{};
  // Addresses written by the latest step, in order.
  std::vector<uint16_t> written;

  // Executes one instruction at state.pc. An illegal opcode changes nothing.
  ReferenceEnd step();
  // The data sheet's row for an opcode, or nullptr for an illegal one.
  const DatasheetRow* row(uint8_t opcode) const { return rows_[opcode]; }

 private:
  struct Flags {  // the candidates; the row's flag column says which are taken
    bool h = false, n = false, z = false, c = false;
  };

  uint8_t next_byte();
  uint16_t effective_address(std::string_view mode);
  uint8_t load(uint16_t address) const { return memory[address]; }
  void store(uint16_t address, uint8_t value);
  void push(uint8_t value);
  uint8_t pull();
  bool flag(int bit) const { return (state.cc >> bit) & 1; }
  void apply(std::string_view column, const Flags& result);
  ReferenceEnd execute(const DatasheetRow& row, uint16_t opcode_address);

  std::array<const DatasheetRow*, 256> rows_{};
};

}  // namespace evm::testing
