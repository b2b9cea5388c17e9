// The 68HC05's instructions decoded from their bytes, for code that no listing covers:
// each opcode's mnemonic, addressing mode and length, and the instruction written in
// Motorola syntax as the monitor's asm shows it (LDA #$05, STA $80, JMP $0120,
// LDA $10,X, CLR ,X, BSET 3,$80, BRSET 3,$80,$0120; branch targets as addresses).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class Hc05Mode : uint8_t {
  kIllegal,
  kInherent,
  kImmediate,
  kDirect,
  kExtended,
  kIndexed,   // ,X
  kIndexed1,  // ff,X
  kIndexed2,  // eeff,X
  kRelative,
  kBitSet,     // BSET n,dd and BCLR n,dd
  kBitBranch,  // BRSET n,dd,target and BRCLR n,dd,target
};

struct Hc05Opcode {
  const char* mnemonic = nullptr;  // null for an opcode the CPU does not have
  Hc05Mode mode = Hc05Mode::kIllegal;
  uint8_t length = 1;  // bytes with the opcode; 1 for an illegal one
};

const Hc05Opcode& hc05_opcode(uint8_t opcode);

struct Hc05Decoded {
  bool legal = false;  // false for an illegal opcode or bytes cut short
  uint8_t length = 1;  // bytes the instruction takes (1 when it is not legal)
  std::string text;    // "FCB $31" for an illegal opcode
};

// Decodes the instruction at address from bytes (available of them, the first the opcode).
Hc05Decoded hc05_decode(uint16_t address, const uint8_t* bytes, size_t available);
