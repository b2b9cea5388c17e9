// An independent way to print a double by the conversion commands' decimal rule, for
// checking the real formatter: the exact decimal expansion is worked out digit by digit
// in a string (repeated doubling or halving), and the rule applied to that text.
#pragma once

#include <string>

// The exact decimal expansion of |value| (finite): integer digits, '.', and every
// fraction digit (at least one).
std::string exact_decimal_expansion(double value);

// |value| with six decimals: below 10^10 rounded half away from zero, from 10^10 on the
// first 17 significant digits and zeros after them.
std::string reference_decimal(double value);
