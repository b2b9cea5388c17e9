#include "batch/batch_expectation.h"

#include <algorithm>
#include <memory>
#include <string_view>

#ifdef VOK_HAVE_RE2
#include <re2/re2.h>
#endif

#ifdef VOK_HAVE_RE2

namespace {

std::unique_ptr<RE2> compiled(const std::string& pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  return std::make_unique<RE2>(pattern, options);
}

// A line at a time: the pattern's ^ and $ are the line's ends. A longer line is matched
// on its first kLongestMatchedLine characters, where $ does not match: the line goes on.
bool some_line_matches(const std::string& output, const RE2& pattern) {
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string_view line = std::string_view(output).substr(start, end - start);
    if (pattern.Match(line, 0, std::min(line.size(), kLongestMatchedLine), RE2::UNANCHORED, nullptr,
                      0))
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool check_pattern(const std::string& pattern, std::string* reason) {
  std::unique_ptr<RE2> re = compiled(pattern);
  if (re->ok()) return true;
  *reason = "/" + pattern + "/ is no regular expression: " + re->error();
  return false;
}

bool output_holds(const std::string& output, const std::string& wanted, bool pattern) {
  if (!pattern) return output.find(wanted) != std::string::npos;
  std::unique_ptr<RE2> re = compiled(wanted);
  return re->ok() && some_line_matches(output, *re);
}

#else

bool check_pattern(const std::string& pattern, std::string* reason) {
  *reason = "/" + pattern +
            "/ cannot be matched: this vok was built without RE2 (Debian libre2-dev); "
            "expect a text instead, or build vok with RE2";
  return false;
}

bool output_holds(const std::string& output, const std::string& wanted, bool pattern) {
  return !pattern && output.find(wanted) != std::string::npos;
}

#endif

namespace {

// How the board's faults begin: the monitor's errors ("ILLEGAL ...", among them the
// memory-map stops of evmsim --map) and the watchdog resets that stop a run on evmsim
// (the real EVM never sends those).
constexpr std::string_view kBoardFaults[] = {"ILLEGAL", "COP RESET", "CLOCK MONITOR RESET"};

bool is_board_fault(std::string_view line) {
  for (std::string_view fault : kBoardFaults) {
    if (line.substr(0, fault.size()) == fault) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> board_error_lines(const std::string& output) {
  std::vector<std::string> errors;
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string_view line = std::string_view(output).substr(start, end - start);
    if (is_board_fault(line)) errors.emplace_back(line);
    start = end + 1;
  }
  return errors;
}
