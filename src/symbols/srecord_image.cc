#include "symbols/srecord_image.h"

#include <cstring>

#include "console/dos_text_reader.h"

namespace {

constexpr uint64_t kMostBytesRead = 4u << 20;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int hex_byte(const char* text) {
  int high = hex_digit(text[0]);
  int low = high < 0 ? -1 : hex_digit(text[1]);
  return low < 0 ? -1 : high * 16 + low;
}

// An S1 record: S1, the count, the address, the data and the checksum.
bool take_s1(const char* line, size_t length, SrecordImage* image) {
  if (length < 10 || line[0] != 'S' || line[1] != '1') return false;
  int count = hex_byte(line + 2);
  if (count < 3 || length < 4 + 2 * static_cast<size_t>(count)) return false;
  uint8_t record[256];
  unsigned sum = static_cast<unsigned>(count);
  for (int i = 0; i < count; ++i) {
    int value = hex_byte(line + 4 + 2 * i);
    if (value < 0) return false;
    record[i] = static_cast<uint8_t>(value);
    sum += static_cast<unsigned>(value);
  }
  if ((sum & 0xFF) != 0xFF) return false;
  unsigned address = record[0] << 8 | record[1];
  for (int i = 2; i < count - 1; ++i) {
    unsigned at = (address + static_cast<unsigned>(i - 2)) & 0xFFFF;
    image->memory[at] = record[i];
    image->present.set(at);
  }
  return true;
}

}  // namespace

bool read_srecord_image(const char* path, SrecordImage* image) {
  DosTextReader reader;
  if (!reader.open_regular(path)) return false;
  bool any = false;
  char line[600];
  size_t length = 0;
  while (reader.position() < kMostBytesRead && reader.read_line(line, sizeof line, &length)) {
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == ' ')) --length;
    if (take_s1(line, length, image)) any = true;
  }
  return any;
}
