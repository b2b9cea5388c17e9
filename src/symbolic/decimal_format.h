// The decimal text of a floating-point value as the conversion commands print it:
// fixed notation with six decimals.
#pragma once

#include <cstddef>

// Room for the text of any finite double: 309 integer digits, the point, six decimals
// and the terminator.
constexpr size_t kDecimalTextSize = 320;

// Writes the magnitude of value into out (size bytes, cut to fit) from its exact
// binary value: below 10^10 rounded half away from zero at the sixth decimal; from
// 10^10 on the first 17 significant digits, cut off, and zeros in every later place.
// A value that is not finite is written as "inf" or "nan".
void format_decimal(double value, char* out, size_t size);
