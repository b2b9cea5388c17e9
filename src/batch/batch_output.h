// The console of batch mode: everything vok would show, the EVM's bytes and its own
// text alike, goes to standard output as plain text (PlainText), and the output of
// each line is kept for the expectations that follow it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/plain_text.h"
#include "platform/console_sink.h"

class BatchOutput : public ConsoleSink {
 public:
  // out: where the plain text goes (the terminal's sink, which writes standard output).
  explicit BatchOutput(ConsoleSink* out) : out_(out) {}

  // Both streams alike.
  void write(int stream, const char* data, size_t length) override;
  // Passes on the lines ended so far and flushes out.
  void flush() override;
  // Ends the line begun, then flushes: the end of the output.
  void finish();

  // What comes from here on is the output of a new line of the batch file.
  void mark();
  // The output since the latest mark, the line begun included; at most the latest
  // kKeptOutput bytes (and some kTrimStep more).
  std::string since_mark() const;

  // What is looked for in the output since the mark however long it grows: the texts
  // and patterns given here (until the next mark), and the board's error lines. Lines
  // that leave the kept output are looked at as they go, so only what a match can still
  // need is kept.
  struct Wanted {
    std::string text;
    bool pattern = false;
  };
  void watch(std::vector<Wanted> wanted);
  // Whether the output since the mark holds text (a pattern on one of its lines); a
  // text that was not watched is looked for in since_mark() alone.
  bool holds(const std::string& text, bool pattern) const;
  // The board's error lines in the output since the mark (the first kMostErrors of
  // those that left the kept output, then those in it).
  std::vector<std::string> board_errors() const;

  static constexpr size_t kKeptOutput = 4 * 1024 * 1024;
  static constexpr size_t kTrimStep = 256 * 1024;
  static constexpr size_t kMostErrors = 16;

  // The count of every byte written.
  size_t bytes() const { return bytes_; }

 private:
  void keep(const std::string& lines);
  void look_at_leaving(const std::string& lines);

  ConsoleSink* out_;
  PlainText text_;
  std::string kept_;        // lines ended since the mark
  size_t mark_column_ = 0;  // where the mark stands in the first of them
  bool in_first_line_ = true;
  size_t bytes_ = 0;
  std::vector<Wanted> wanted_;
  std::vector<bool> found_;          // of wanted_: in the lines that left kept_
  std::vector<std::string> errors_;  // the board's errors in them
};
