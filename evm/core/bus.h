// The board's address space as the CPU sees it: 64 KB of RAM, with the part's I/O registers
// at $0000-$001F once a register block is attached (without one, those bytes are RAM too).
// While checks are on (the part's memory map holds, during an instruction of the user's
// program) a write to ROM or to an unused address is refused and kept as the fault, and a
// write at $00C0 is noted for the stack's wrap; the monitor's writes are never checked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/memory_map.h"

namespace evm {

// A write that the memory map refused.
struct WriteFault {
  Region region = Region::kRam;  // kRom or kUnused; kRam for none
  uint16_t address = 0;
};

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
    if (address < write_checks_below_) [[unlikely]]
      return write_checked(address, value);
    memory_[address] = value;
  }
  // The memory map that checks hold to; nullptr for none (the EVM's emulation RAM).
  void set_map(const MemoryMap* map) { map_ = map; }
  const MemoryMap* map() const { return map_; }
  // The region of address in the map (kRam without one).
  Region region(uint16_t address) const {
    return map_ != nullptr ? map_->region(address, memory_[MemoryMap::kOptionRegister])
                           : Region::kRam;
  }
  // Checks the writes from now on (with a map) and forgets the last fault; end_checks stops
  // them and gives the first write refused meanwhile, and whether $00C0 was written.
  void begin_checks() {
    checking_ = map_ != nullptr;
    write_checks_below_ = checking_ ? kSize : IoSpace::kSize;
    fault_ = WriteFault{};
    wrote_stack_bottom_ = false;
  }
  WriteFault end_checks(bool* wrote_stack_bottom) {
    checking_ = false;
    write_checks_below_ = IoSpace::kSize;
    *wrote_stack_bottom = wrote_stack_bottom_;
    return fault_;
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
  [[gnu::cold, gnu::noinline]] void write_checked(uint16_t address, uint8_t value);
  uint8_t peek_low(uint16_t address) const;

  std::array<uint8_t, kSize> memory_{};
  IoSpace* io_ = nullptr;
  const MemoryMap* map_ = nullptr;
  bool checking_ = false;
  uint32_t write_checks_below_ = IoSpace::kSize;  // writes below go the checked way
  bool wrote_stack_bottom_ = false;
  WriteFault fault_;
};

}  // namespace evm
