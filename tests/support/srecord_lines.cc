#include "support/srecord_lines.h"

#include <cstdio>

std::string srecords(int count, int bad) {
  std::string text;
  char line[64];
  for (int r = 0; r < count; ++r) {
    unsigned address = 0x0200 + static_cast<unsigned>(r) * 16;
    unsigned sum = 0x13 + (address >> 8) + (address & 0xff);
    int n = std::snprintf(line, sizeof line, "S113%04X", address);
    for (int i = 0; i < 16; ++i) {
      unsigned byte = static_cast<unsigned>(r * 16 + i) & 0xff;
      sum += byte;
      n += std::snprintf(line + n, sizeof line - n, "%02X", byte);
    }
    if (r == bad) ++sum;
    std::snprintf(line + n, sizeof line - n, "%02X\n", ~sum & 0xff);
    text += line;
  }
  return text + "S9030200FA\n";
}
