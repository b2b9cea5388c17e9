#include "terminal/batch_expectation.h"

#include <regex>

// std::regex reports a bad pattern, and a match it cannot finish, only by throwing; the
// two calls are caught right here and the rest of the program sees statuses.

bool check_pattern(const std::string& pattern, std::string* reason) {
  try {
    std::regex compiled(pattern, std::regex::ECMAScript);
    return true;
  } catch (const std::regex_error& error) {
    *reason = "/" + pattern + "/ is no regular expression: " + error.what();
    return false;
  }
}

namespace {

// A line at a time: the pattern's ^ and $ are the line's ends, and a long output cannot
// drive the matcher's recursion deep.
bool some_line_matches(const std::string& output, const std::regex& pattern) {
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    if (std::regex_search(output.begin() + static_cast<std::ptrdiff_t>(start),
                          output.begin() + static_cast<std::ptrdiff_t>(end), pattern))
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool output_holds(const std::string& output, const std::string& wanted, bool pattern, bool* holds,
                  std::string* reason) {
  if (!pattern) {
    *holds = output.find(wanted) != std::string::npos;
    return true;
  }
  try {
    *holds = some_line_matches(output, std::regex(wanted, std::regex::ECMAScript));
    return true;
  } catch (const std::regex_error& error) {
    *reason = "/" + wanted + "/ could not be matched: " + error.what();
    return false;
  }
}
