// The monitor's interactive sub-modes: memory modify (mm), register modify (rm) and the
// one-line assembler (asm). Each asks for one entry at a time; nothing it sends holds a '.'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bus.h"
#include "core/cpu05.h"

namespace evm {

enum class SubModeKind { kMemory, kRegisters, kAssembler };

class SubMode {
 public:
  enum class Take { kNext, kEnd, kIllegal };

  SubMode(SubModeKind kind, uint16_t address, Bus& bus, Cpu05& cpu)
      : kind_(kind), address_(address), bus_(bus), cpu_(cpu) {}

  // The line asking for the current entry, without a line end: "0100 3F >", "PC=0100 >",
  // "0100 A6 05     LDA #$05 >".
  std::string prompt() const;

  // Takes what the user typed for the current entry; empty text leaves it unchanged. kNext
  // moves on, kEnd ends the mode after the last register, kIllegal rejects the text.
  Take take(std::string_view text);

 private:
  Take take_memory(std::string_view text);
  Take take_register(std::string_view text);
  Take take_instruction(std::string_view text);

  SubModeKind kind_;
  uint16_t address_;
  int register_ = 0;  // 0 PC, 1 A, 2 X, 3 SP, 4 CC
  Bus& bus_;
  Cpu05& cpu_;
};

}  // namespace evm
