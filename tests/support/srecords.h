// S-record files for tests: bytes at an address as S1 records of 16 bytes, then S9.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string srecord_line(char type, uint16_t address, const uint8_t* data, size_t count) {
  unsigned sum = static_cast<unsigned>(count + 3) + (address >> 8) + (address & 0xFF);
  char piece[16];
  std::snprintf(piece, sizeof piece, "S%c%02X%04X", type, static_cast<unsigned>(count + 3),
                static_cast<unsigned>(address));
  std::string line = piece;
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(piece, sizeof piece, "%02X", data[i]);
    line += piece;
    sum += data[i];
  }
  std::snprintf(piece, sizeof piece, "%02X\n", ~sum & 0xFF);
  return line + piece;
}

inline std::string srecord_file(uint16_t address, const std::vector<uint8_t>& bytes) {
  std::string file;
  for (size_t at = 0; at < bytes.size(); at += 16) {
    size_t count = bytes.size() - at < 16 ? bytes.size() - at : 16;
    file += srecord_line('1', static_cast<uint16_t>(address + at), bytes.data() + at, count);
  }
  return file + srecord_line('9', 0, nullptr, 0);
}
