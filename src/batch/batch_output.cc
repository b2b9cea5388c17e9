/*
 * Incoming bytes pass through text_, which hands back ended lines; these go to out_ and, for later
 * checks, into kept_. mark() starts a new span, and the queries answer for that span alone. When
 * kept_ grows too large its oldest lines are searched for the watched texts and board errors
 * before they are dropped, so holds() and board_errors() join those findings with what is still
 * held. watch() must follow mark(), which clears the list.
 */
#include "batch/batch_output.h"

#include <algorithm>

#include "batch/batch_expectation.h"

namespace {
constexpr int kStandardOutput = 0;
}

void BatchOutput::write(int, const char* data, size_t length) {
  bytes_ += length;
  std::string lines;
  text_.feed(data, length, &lines);
  if (lines.empty()) return;
  keep(lines);
  out_->write(kStandardOutput, lines.data(), lines.size());
}

void BatchOutput::flush() { out_->flush(); }

void BatchOutput::finish() {
  std::string lines;
  text_.finish(&lines);
  keep(lines);
  out_->write(kStandardOutput, lines.data(), lines.size());
  out_->flush();
}

void BatchOutput::mark() {
  kept_.clear();
  wanted_.clear();
  found_.clear();
  errors_.clear();
  mark_column_ = text_.pending().size();
  in_first_line_ = true;
}

// The mark may stand inside a line (after the echo of the command line): what the line
// held before it is not the new line's output.
void BatchOutput::keep(const std::string& lines) {
  size_t from = 0;
  if (in_first_line_ && !lines.empty()) {
    size_t first_end = lines.find('\n');
    // With "*MD" pending at the mark, the column is 3; when "*MD 100\n" ends, " 100\n" is kept. A
    // line that ended shorter than the column gives just its newline.
    from = std::min(mark_column_, first_end);
    kept_.append(lines, from, first_end + 1 - from);
    from = first_end + 1;
    in_first_line_ = false;
  }
  kept_.append(lines, from, std::string::npos);
  // The slack makes each trim drop more than kTrimStep bytes, so the costly erase at the front is
  // rare.
  if (kept_.size() <= kKeptOutput + kTrimStep) return;
  // Whole lines leave, so that no text or line is cut in two.
  size_t cut = kept_.find('\n', kept_.size() - kKeptOutput);
  if (cut == std::string::npos) cut = kept_.size() - kKeptOutput;
  const std::string leaving = kept_.substr(0, cut + 1);
  look_at_leaving(leaving);
  kept_.erase(0, cut + 1);
}

void BatchOutput::look_at_leaving(const std::string& lines) {
  for (size_t i = 0; i < wanted_.size(); ++i) {
    // A find sticks, since the lines that proved it are gone afterwards.
    if (!found_[i]) found_[i] = output_holds(lines, wanted_[i].text, wanted_[i].pattern);
  }
  for (std::string& error : board_error_lines(lines)) {
    if (errors_.size() < kMostErrors) errors_.push_back(std::move(error));
  }
}

void BatchOutput::watch(std::vector<Wanted> wanted) {
  wanted_ = std::move(wanted);
  found_.assign(wanted_.size(), false);
}

bool BatchOutput::holds(const std::string& text, bool pattern) const {
  for (size_t i = 0; i < wanted_.size(); ++i) {
    if (found_[i] && wanted_[i].text == text && wanted_[i].pattern == pattern) return true;
  }
  return output_holds(since_mark(), text, pattern);
}

std::vector<std::string> BatchOutput::board_errors() const {
  std::vector<std::string> errors = errors_;
  for (std::string& error : board_error_lines(since_mark())) errors.push_back(std::move(error));
  return errors;
}

std::string BatchOutput::since_mark() const {
  const std::string& line = text_.pending();
  // Until the marked line ends, kept_ is empty and the column applies to the pending text.
  if (in_first_line_) return line.substr(std::min(mark_column_, line.size()));
  return kept_ + line;
}
