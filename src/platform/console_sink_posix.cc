#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "platform/break_signal.h"
#include "platform/console_sink.h"
#include "platform/terminal_mode.h"

namespace {

// Output for the terminal is gathered here and written in large pieces; flush() is
// called by every screen primitive and before every wait, so nothing sits here while
// the program is idle. When the screen cannot be written (the reader of a pipe is gone,
// the terminal hung up) the output is dropped and the program ends through its normal
// shut-down, as on SIGTERM.
class TerminalConsoleSink : public ConsoleSink {
 public:
  void write(int stream, const char* data, size_t length) override {
    if (used_ + length > kBufferSize) flush();
    if (length > kBufferSize) {
      write_out(data, length);
    } else {
      std::memcpy(buffer_ + used_, data, length);
      used_ += length;
    }
    if (stream != 0) flush();
  }

  void flush() override {
    write_out(buffer_, used_);
    used_ = 0;
  }

  bool size(int* rows, int* columns) override { return terminal_size(rows, columns); }

 private:
  void write_out(const char* data, size_t length) {
    size_t done = 0;
    while (done < length && !gone_) {
      ssize_t n = ::write(STDOUT_FILENO, data + done, length - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        struct pollfd p = {STDOUT_FILENO, POLLOUT, 0};
        poll(&p, 1, 1000);
      } else {
        gone_ = true;
        request_termination();
      }
    }
  }

  static constexpr size_t kBufferSize = 1 << 16;
  char buffer_[kBufferSize];
  size_t used_ = 0;
  bool gone_ = false;
};

}  // namespace

ConsoleSink* make_terminal_console_sink() {
  static TerminalConsoleSink sink;
  return &sink;
}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void write_standard_error(const char* text) {
  size_t length = std::strlen(text);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(STDERR_FILENO, text + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // nowhere to write it
    }
  }
}
