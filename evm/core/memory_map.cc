/*
 * Classifies an address by testing fixed ranges first, then the option bits that can turn ROM into
 * RAM on one part, with ROM as the fallback.
 */
#include "core/memory_map.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace evm {

Region MemoryMap::region(uint16_t address, uint8_t option) const {
  if (address < 0x0020) return Region::kIo;
  if (address >= 0x2000) return Region::kUnused;
  if (address >= 0x0050 && address < 0x0100) return Region::kRam;
  if (part_ == MapPart::k705c8a) {
    // With option $80, $0030 is RAM; with $40 it stays ROM, while $0100-$015F becomes RAM.
    if (address < 0x0050 && (option & kRam0) != 0) return Region::kRam;
    if (address >= 0x0100 && address < 0x0160 && (option & kRam1) != 0) return Region::kRam;
    if (address == kOptionRegister) return Region::kRam;
  }
  return Region::kRom;
}

std::optional<MapPart> map_part_named(std::string_view name) {
  std::string lower(name);
  // Taking unsigned char matters: tolower is undefined for negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "c8") return MapPart::kC8;
  if (lower == "c8a") return MapPart::kC8a;
  if (lower == "705c8a") return MapPart::k705c8a;
  return std::nullopt;
}

}  // namespace evm
