// S-record files for tests and benchmarks: bytes at an address as S1 records of 16 bytes,
// then S9. Header only, so that the benchmarks, built without the tests, use it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One record; a checksum_error is added to the sum, so that a non-zero one makes the
// checksum wrong.
inline std::string srecord_line(char type, uint16_t address, const uint8_t* data, size_t count,
                                unsigned checksum_error = 0) {
  unsigned sum =
      static_cast<unsigned>(count + 3) + (address >> 8) + (address & 0xFF) + checksum_error;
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

constexpr size_t kNoBadRecord = static_cast<size_t>(-1);

// count records from $0200 on, record r holding the bytes r*16 to r*16+15 (low eight
// bits), each one line of the download's echo; lines end in LF alone. The address goes
// back to $0200 after $0E00 records, so that any count stays in memory. The record
// numbered bad (from 0) has a wrong checksum.
inline std::string srecords(size_t count, size_t bad = kNoBadRecord) {
  std::string file;
  uint8_t data[16];
  for (size_t r = 0; r < count; ++r) {
    for (size_t i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(r * 16 + i);
    auto address = static_cast<uint16_t>(0x0200 + (r % 0x0E00) * 16);
    file += srecord_line('1', address, data, 16, r == bad ? 1 : 0);
  }
  return file + "S9030200FA\n";
}
