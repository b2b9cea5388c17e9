// The one-line assembler: one CPU05 instruction in Motorola syntax to its bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace evm {

struct Encoding {
  std::array<uint8_t, 3> bytes{};
  uint8_t length = 0;
};

// Assembles text as the instruction at address. Numbers are hexadecimal with an optional
// '$'; '*' is address itself. One or two digits choose the direct or 8-bit indexed form,
// three or four the extended or 16-bit indexed form (the other one when the chosen form does
// not exist and the value fits). Branch operands are target addresses. "FCB $nn" gives one
// byte. Empty for text that does not assemble (unknown mnemonic, wrong operand form, a value
// or branch target out of range).
std::optional<Encoding> assemble(std::string_view text, uint16_t address);

}  // namespace evm
