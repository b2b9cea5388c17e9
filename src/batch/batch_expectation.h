// The expectations of a batch file: a text, or a regular expression (RE2's syntax) looked
// for on each line of the output of a line. Matching takes time linear in what is
// matched, so no pattern can hold a run up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A line of output is matched by a pattern on its first this many characters (the
// session's plain text ends a longer line there, so its pieces are lines of their own).
constexpr size_t kLongestMatchedLine = 4096;

// Checks that pattern is a regular expression that can be matched; false with the reason
// (the matcher's own, or that this vok was built without one).
bool check_pattern(const std::string& pattern, std::string* reason);

// Whether output holds what is looked for: a text anywhere in it, a pattern on one of its
// lines, as grep matches. The pattern has passed check_pattern.
bool output_holds(const std::string& output, const std::string& wanted, bool pattern);

// The lines of output that are the board's faults: its errors ("ILLEGAL ...") and
// evmsim's watchdog resets ("COP RESET", "CLOCK MONITOR RESET").
std::vector<std::string> board_error_lines(const std::string& output);
