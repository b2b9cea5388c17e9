// The board's address space as the CPU sees it: 64 KB of RAM and no peripherals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace evm {

class Bus {
 public:
  static constexpr size_t kSize = 0x10000;

  // A CPU read of the byte at address.
  uint8_t read(uint16_t address) { return memory_[address]; }
  // A CPU write of value at address.
  void write(uint16_t address, uint8_t value) { memory_[address] = value; }
  // The byte at address, read without any side effect (for the monitor and the disassembler).
  uint8_t peek(uint16_t address) const { return memory_[address]; }

 private:
  std::array<uint8_t, kSize> memory_{};
};

}  // namespace evm
