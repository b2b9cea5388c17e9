/*
 * Searches the text backwards for a register line, so the newest one wins and one that does not
 * parse gives way to the one before it.
 */
#include "dap/register_line.h"

#include <cstdio>

bool find_register_line(const std::string& text, BoardRegisters* registers) {
  for (size_t at = text.rfind("PC="); at != std::string::npos;
       at = at == 0 ? std::string::npos : text.rfind("PC=", at - 1)) {
    unsigned pc = 0, a = 0, x = 0, sp = 0, cc = 0;
    int used = 0;
    // All five values must convert before *registers is written.
    if (std::sscanf(text.c_str() + at, "PC=%4x A=%2x X=%2x SP=%4x CC=%2x%n", &pc, &a, &x, &sp, &cc,
                    &used) == 5 &&
        used > 0) {
      *registers = {static_cast<uint16_t>(pc), static_cast<uint8_t>(a), static_cast<uint8_t>(x),
                    static_cast<uint16_t>(sp), static_cast<uint8_t>(cc)};
      return true;
    }
  }
  return false;
}
