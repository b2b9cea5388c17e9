// The board's register line, "PC=0100 A=00 X=00 SP=00FF CC=E8", read into numbers.
#pragma once

#include <cstdint>
#include <string>

struct BoardRegisters {
  uint16_t pc = 0;
  uint8_t a = 0;
  uint8_t x = 0;
  uint16_t sp = 0;
  uint8_t cc = 0;
};

// The last register line in text; false when text holds none.
bool find_register_line(const std::string& text, BoardRegisters* registers);
