#include "console/text_helpers.h"

#include <cstring>

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

char* lower_case_text(char* text) {
  for (char* p = text; *p; ++p) *p = lower(*p);
  return text;
}

const char* find_text(const char* text, const char* wanted, bool ignore_case) {
  if (!*wanted) return nullptr;
  size_t length = std::strlen(wanted);
  for (const char* p = text; *p; ++p) {
    size_t i = 0;
    while (i < length && p[i] &&
           (ignore_case ? lower(p[i]) == lower(wanted[i]) : p[i] == wanted[i]))
      ++i;
    if (i == length) return p;
  }
  return nullptr;
}

void copy_text(char* destination, const char* source, size_t size) {
  if (size == 0) return;
  size_t length = strnlen(source, size - 1);
  std::memcpy(destination, source, length);
  destination[length] = '\0';
}
