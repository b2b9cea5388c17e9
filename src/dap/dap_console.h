// The console of the adapter: everything vok would show (the board's answers, its own
// messages, a download's progress) as plain text, handed on line by line, never to the
// terminal: standard output carries the protocol.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "console/plain_text.h"
#include "platform/console_sink.h"

class DapConsole : public ConsoleSink {
 public:
  // out gets the lines ended so far at every flush, unless they are being captured.
  explicit DapConsole(std::function<void(const std::string&)> out) : out_(std::move(out)) {}

  void write(int stream, const char* data, size_t length) override;
  void flush() override;

  // From here on the text is kept for take_captured instead of handed on.
  void start_capture();
  // The text since start_capture, the line begun included; handing on resumes.
  std::string take_captured();

 private:
  std::function<void(const std::string&)> out_;
  PlainText text_;
  std::string lines_;
  bool capturing_ = false;
};
