#include "symbolic/line_chars.h"

#include <cstring>

bool is_line_char(int key) {
  if (key >= 'a' && key <= 'z') return true;
  if (key >= 'A' && key <= 'Z') return true;
  if (key >= '0' && key <= '9') return true;
  return key > 0 && key < 128 && std::strchr(" #$%+-./;_", key) != nullptr;
}
