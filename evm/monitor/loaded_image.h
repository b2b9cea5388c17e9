// The program loaded into the board: every byte that the S-records of this run stored
// (by --load or the monitor's load), at the value they last stored there. A record of
// coverage names its program by the hash of this image.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "core/bus.h"

namespace evm {

class LoadedImage {
 public:
  void store(uint16_t address, uint8_t value) {
    present_.set(address);
    bytes_[address] = value;
  }
  // FNV-1a (64 bits) over the address (high byte first) and value of every byte stored,
  // in the order of the addresses; that of no byte at all when nothing was loaded.
  uint64_t hash() const;

 private:
  std::bitset<Bus::kSize> present_;
  std::array<uint8_t, Bus::kSize> bytes_{};
};

}  // namespace evm
