#include "core/shown_word.h"

#include <cstdio>

namespace evm {

std::string shown_word(std::string_view word, size_t most) {
  std::string shown;
  const size_t length = word.size() < most ? word.size() : most;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  if (length < word.size()) shown += "...";
  return shown;
}

}  // namespace evm
