#include "batch/batch_output.h"

#include <algorithm>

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
  mark_column_ = text_.pending().size();
  in_first_line_ = true;
}

// The mark may stand inside a line (after the echo of the command line): what the line
// held before it is not the new line's output.
void BatchOutput::keep(const std::string& lines) {
  size_t from = 0;
  if (in_first_line_ && !lines.empty()) {
    size_t first_end = lines.find('\n');
    from = std::min(mark_column_, first_end);
    kept_.append(lines, from, first_end + 1 - from);
    from = first_end + 1;
    in_first_line_ = false;
  }
  kept_.append(lines, from, std::string::npos);
  if (kept_.size() > kKeptOutput) kept_.erase(0, kept_.size() - kKeptOutput);
}

std::string BatchOutput::since_mark() const {
  const std::string& line = text_.pending();
  if (in_first_line_) return line.substr(std::min(mark_column_, line.size()));
  return kept_ + line;
}
