/*
 * Converts between pin numbers and names; pin_named() compares against pin_name() for each index,
 * so both follow one naming rule.
 */
#include "peripherals/pins.h"

namespace evm {

std::string pin_name(unsigned index) {
  if (index >= pin::kCount || ((kPinsPresent >> index) & 1) == 0) return "";
  if (index == pin::kIrq) return "IRQ";
  if (index == pin::kTcap) return "TCAP";
  if (index == pin::kTcmp) return "TCMP";
  return std::string{'P', static_cast<char>('A' + index / 8), static_cast<char>('0' + index % 8)};
}

std::optional<unsigned> pin_named(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (unsigned index = 0; index < pin::kCount; ++index) {
    // Index 30 (PD6) has an empty name, which an empty request would otherwise match.
    if (!upper.empty() && pin_name(index) == upper) return index;
  }
  return std::nullopt;
}

}  // namespace evm
