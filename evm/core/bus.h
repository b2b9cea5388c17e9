// The board's address space as the CPU sees it: 64 KB of RAM, with the part's I/O registers
// at $0000-$001F once a register block is attached (without one, those bytes are RAM too).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace evm {

// The registers at $0000-$001F. read and write are the CPU's accesses, with every side
// effect the part gives them; peek is what a read would return, without its side effects.
class IoSpace {
 public:
  static constexpr uint16_t kSize = 0x20;

  virtual ~IoSpace() = default;
  virtual uint8_t read(uint8_t address) = 0;
  virtual void write(uint8_t address, uint8_t value) = 0;
  virtual uint8_t peek(uint8_t address) const = 0;
};

class Bus {
 public:
  static constexpr size_t kSize = 0x10000;

  // Routes $0000-$001F to io from now on; nullptr makes them RAM again.
  void attach_io(IoSpace* io) { io_ = io; }

  // A CPU read of the byte at address.
  uint8_t read(uint16_t address) {
    if (address < IoSpace::kSize) [[unlikely]]
      return read_low(address);
    return memory_[address];
  }
  // A CPU write of value at address.
  void write(uint16_t address, uint8_t value) {
    if (address < IoSpace::kSize) [[unlikely]]
      return write_low(address, value);
    memory_[address] = value;
  }
  // The byte at address, read without any side effect (for the monitor and the disassembler).
  uint8_t peek(uint16_t address) const {
    if (address < IoSpace::kSize) [[unlikely]]
      return peek_low(address);
    return memory_[address];
  }

 private:
  // $0000-$001F, kept out of line so that the CPU's every access stays small.
  uint8_t read_low(uint16_t address);
  void write_low(uint16_t address, uint8_t value);
  uint8_t peek_low(uint16_t address) const;

  std::array<uint8_t, kSize> memory_{};
  IoSpace* io_ = nullptr;
};

}  // namespace evm
