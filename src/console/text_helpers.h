// Small text helpers shared by the subsystems.
#pragma once

#include <cstddef>

// Converts A to Z into a to z in place and returns text.
char* lower_case_text(char* text);
// The first place in text where wanted occurs (letters compared without regard to case
// when ignore_case is set), or null when it does not occur or wanted is empty.
const char* find_text(const char* text, const char* wanted, bool ignore_case);
// Copies source into destination of `size` bytes, cut to fit, always terminated.
void copy_text(char* destination, const char* source, size_t size);
