/*
 * Converts between bytes and Base64 text by shifting bits through a 32-bit group: three bytes
 * become four characters of six bits, and back.
 */
#include "dap/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// Missing bytes of the last group count as zero bits and their characters become '='. The single
// byte 0x4D makes the group 0x4D0000, whose top sixes are 19 and 16: "TQ==".
std::string base64_encode(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= bytes[i + 2];
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=');
    text.push_back(i + 2 < bytes.size() ? kAlphabet[group & 63] : '=');
  }
  return text;
}

// Padding is skipped, not checked. After a failure, *bytes keeps what was decoded before the bad
// character.
bool base64_decode(const std::string& text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=' || c == ' ' || c == '\n' || c == '\r') continue;
    int value = value_of(c);
    if (value < 0) return false;
    group = (group << 6) | static_cast<uint32_t>(value);
    bits += 6;
    // At most 6 bits wait between characters, so one character completes at most one byte. For
    // "TQ==", 12 bits give 0x4D and the 4 left over are dropped.
    if (bits >= 8) {
      bits -= 8;
      bytes->push_back(static_cast<uint8_t>((group >> bits) & 0xFF));
    }
  }
  return true;
}
