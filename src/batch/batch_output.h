// The console of batch mode: everything vok would show, the EVM's bytes and its own
// text alike, goes to standard output as plain text (PlainText), and the output of
// each line is kept for the expectations that follow it.
#pragma once

#include <cstddef>
#include <string>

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
  // kKeptOutput bytes.
  std::string since_mark() const;

  static constexpr size_t kKeptOutput = 4 * 1024 * 1024;

  // The count of every byte written.
  size_t bytes() const { return bytes_; }

 private:
  void keep(const std::string& lines);

  ConsoleSink* out_;
  PlainText text_;
  std::string kept_;        // lines ended since the mark
  size_t mark_column_ = 0;  // where the mark stands in the first of them
  bool in_first_line_ = true;
  size_t bytes_ = 0;
};
