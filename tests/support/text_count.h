// How often a piece of text stands in another: the screens' and the tap's counts of the
// tests.
#pragma once

#include <string>

// How often part occurs in text, overlapping occurrences counted.
inline int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}
