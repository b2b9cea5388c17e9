#include "batch/batch_verdicts.h"

#include <string_view>

#include "batch/batch_expectation.h"
#include "console/fault_messages.h"
#include "platform/process_exit.h"

namespace {

// A failure quotes at most this many of the last lines of the output, each cut to
// kQuotedLineLength characters.
constexpr size_t kQuotedLines = 8;
constexpr size_t kQuotedLineLength = 200;

// The last lines of output that hold anything, each indented, for a failure's message.
std::string quoted_tail(const std::string& output) {
  std::vector<std::string> lines;
  size_t end = output.size();
  while (end > 0 && lines.size() < kQuotedLines) {
    size_t start = output.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::string line = output.substr(start, end - start);
    if (line.size() > kQuotedLineLength) line = line.substr(0, kQuotedLineLength) + "...";
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    end = start == 0 ? 0 : start - 1;
  }
  std::string quoted;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) quoted += "    " + *line + "\n";
  return quoted;
}

// The line of a file as it was written, for the names of the report's cases.
std::string written(const BatchLine& line) {
  switch (line.action) {
    case BatchAction::kExpect:
    case BatchAction::kExpectNot: {
      std::string word = line.action == BatchAction::kExpect ? "!expect " : "!expect-not ";
      return word + (line.pattern ? "/" + line.text + "/" : line.text);
    }
    case BatchAction::kDownload:
      return "!download" + (line.text.empty() ? "" : " " + line.text);
    case BatchAction::kNative:
      return "!native";
    case BatchAction::kWait:
      return "!wait " + std::to_string(line.milliseconds);
    case BatchAction::kTimeout:
      return "!timeout " + std::to_string(line.milliseconds);
    case BatchAction::kCommand:
      break;
  }
  return line.text;
}

}  // namespace

void BatchVerdicts::set_current(const BatchLine* line) {
  current_ = line;
  current_failed_ = false;
}

void BatchVerdicts::tell(const std::string& text) {
  output_.flush();  // the session so far stands before the message
  write_standard_error((text + "\n").c_str());
}

void BatchVerdicts::pass(const BatchLine& line, double seconds) {
  BatchCase verdict;
  verdict.name = place(&line) + ": " + written(line);
  verdict.line = line.number;
  verdict.seconds = seconds;
  suite_.cases.push_back(verdict);
}

bool BatchVerdicts::fail(const BatchLine* line, const std::string& what, bool quote,
                         double seconds) {
  if (line && line == current_ && current_failed_) return false;  // one failure per line
  if (line == current_) current_failed_ = true;
  const std::string output = quote ? quoted_tail(output_.since_mark()) : "";
  std::string text = place(line) + ": " + what;
  if (quote) text += output.empty() ? "; the output was empty" : ", which ends:\n" + output;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  tell(text);
  failed_->push_back(line ? place(line) : file_.name + " (start)");
  BatchCase verdict;
  verdict.name = line ? place(line) + ": " + written(*line) : file_.name + " (start)";
  verdict.line = line ? line->number : 0;
  verdict.seconds = seconds;
  verdict.failed = true;
  verdict.message = what;
  verdict.output = output;
  suite_.cases.push_back(verdict);
  return !keep_going_;
}

bool BatchVerdicts::check_faults(const BatchLine& line, size_t next, double seconds) {
  std::vector<std::string> messages = take_fault_messages();
  for (std::string& error : output_.board_errors()) messages.push_back(error);
  for (const std::string& message : messages) {
    if (excused(message, next)) continue;
    if (fail(&line, "the output holds the error \"" + message + "\"", false, seconds)) return true;
  }
  return false;
}

// An !expect or !expect-not right after the line (one of those that follow it) that
// names the message: the error is what the file looks for.
bool BatchVerdicts::excused(const std::string& message, size_t next) const {
  for (size_t i = next; i < file_.lines.size(); ++i) {
    const BatchLine& after = file_.lines[i];
    if (after.action != BatchAction::kExpect && after.action != BatchAction::kExpectNot) break;
    if (output_holds(message, after.text, after.pattern)) return true;
  }
  return false;
}

void BatchVerdicts::close_file() {
  if (!suite_.cases.empty()) return;
  BatchCase whole;
  whole.name = file_.name;
  whole.failed = !failed_->empty();
  whole.message = whole.failed ? "failed at " + failed_->front() : "";
  suite_.cases.push_back(whole);
}

std::string BatchVerdicts::place(const BatchLine* line) const {
  return line && line->number > 0 ? file_.name + ":" + std::to_string(line->number) : file_.name;
}
