// Motorola-syntax disassembly of one CPU05 instruction.
#pragma once

#include <cstdint>
#include <string>

#include "core/bus.h"

namespace evm {

struct Disassembly {
  std::string text;    // e.g. "LDA #$05", "BRSET 3,$80,$0120"; "FCB $31" for an illegal opcode
  uint8_t length = 1;  // bytes the instruction takes (1 for an illegal opcode)
};

// Disassembles the instruction at address, reading memory with peek only.
Disassembly disassemble(const Bus& bus, uint16_t address);

}  // namespace evm
