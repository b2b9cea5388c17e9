// The part's memory map, for a board that holds a program to it (--map): which addresses
// are RAM, ROM (or EPROM), the I/O registers, or unused, as the C8, C8A and 705C8A have
// them. The MC68HC05C8 and C8A: registers $0000-$001F, ROM $0020-$004F, RAM $0050-$00FF,
// ROM $0100-$1FFF (user ROM to $1EFF, then the self-check ROM and the vectors), nothing
// from $2000. The MC68HC705C8A: EPROM where the C8A has ROM, but $0020-$004F and
// $0100-$015F are RAM while the option register ($1FDF) has RAM0 (bit 7) or RAM1 (bit 6)
// set, and the option register itself is written as RAM is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace evm {

enum class MapPart : uint8_t { kC8, kC8a, k705c8a };
enum class Region : uint8_t { kIo, kRam, kRom, kUnused };

class MemoryMap {
 public:
  static constexpr uint16_t kOptionRegister = 0x1FDF;
  static constexpr uint8_t kRam0 = 0x80, kRam1 = 0x40;

  explicit MemoryMap(MapPart part) : part_(part) {}

  // The region of address, option being the option register's byte (705C8A only).
  Region region(uint16_t address, uint8_t option) const;
  MapPart part() const { return part_; }

 private:
  MapPart part_;
};

// The part named by --map ("c8", "c8a", "705c8a", in either case).
std::optional<MapPart> map_part_named(std::string_view name);

}  // namespace evm
