// The expectations of a batch file: a text or an ECMAScript regular expression looked
// for in the output of a line.
#pragma once

#include <string>

// Checks that pattern is an ECMAScript regular expression; false with the reason.
bool check_pattern(const std::string& pattern, std::string* reason);

// Puts into *holds whether output holds what is looked for: a text anywhere in it, a
// pattern (pattern set) on one of its lines, as grep matches. False with the reason
// when the pattern could not be matched at all (too complex for the matcher).
bool output_holds(const std::string& output, const std::string& wanted, bool pattern, bool* holds,
                  std::string* reason);
