#include "symbols/motorola_listing.h"

namespace {

constexpr size_t kBytesColumn = 5;
constexpr size_t kTextColumn = 21;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned hex_digit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool is_text(const char* line, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

MotorolaListingReader::MotorolaListingReader(SourceListing& listing,
                                             const std::string& listing_name)
    : listing_(listing), file_(listing.file_index(listing_name)) {}

bool MotorolaListingReader::take_line(const char* line, size_t length, uint32_t number) {
  if (length > 0 && line[0] == '\f') return false;
  if (!is_text(line, length)) {
    ++unreadable_;
    return true;
  }
  // A title, a blank line or a line of the source alone: no address.
  bool located = length >= 4 && is_hex(line[0]) && is_hex(line[1]) && is_hex(line[2]) &&
                 is_hex(line[3]) && (length == 4 || line[4] == ' ');
  if (!located) return true;
  uint16_t address = static_cast<uint16_t>((hex_digit(line[0]) << 12) | (hex_digit(line[1]) << 8) |
                                           (hex_digit(line[2]) << 4) | hex_digit(line[3]));
  uint8_t bytes[8];
  size_t count = 0;
  size_t at = kBytesColumn;
  while (at + 1 < length && at + 2 <= kTextColumn - 1 && is_hex(line[at]) && is_hex(line[at + 1]) &&
         (at + 2 == length || line[at + 2] == ' ')) {
    bytes[count++] = static_cast<uint8_t>(hex_digit(line[at]) * 16 + hex_digit(line[at + 1]));
    at += 3;
  }
  // The text stands in its column; a shorter line has its text after the blanks.
  size_t text = kTextColumn;
  bool in_column = at <= kTextColumn;
  for (size_t i = at; i < kTextColumn && i < length; ++i)
    if (line[i] != ' ') in_column = false;
  if (!in_column) {
    text = at;
    while (text < length && line[text] == ' ') ++text;
  }
  std::string source = text < length ? std::string(line + text, length - text) : std::string();
  listing_.add_line(address, bytes, count, file_, number, std::move(source));
  return true;
}
