// The bytes an S-record file would put into the board's memory (its S1 records), read
// to tell whether a listing is that of the program being loaded.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

struct SrecordImage {
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000);
  std::bitset<0x10000> present;
};

// Reads the S1 records of the regular file at path (at most 4 MB of it) into *image;
// false when it cannot be read or holds no S1 record that reads. Records of other
// types, and lines that are not records or fail their checksum, are passed over.
bool read_srecord_image(const char* path, SrecordImage* image);
