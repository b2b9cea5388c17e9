#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "platform/console_sink.h"

namespace {

// Output for the terminal is gathered here and written in large pieces; flush() is
// called by every screen primitive and before every wait, so nothing sits here while
// the program is idle.
class TerminalConsoleSink : public ConsoleSink {
 public:
  void write(int stream, const char* data, size_t length) override {
    buffer_.append(data, length);
    if (stream != 0 || buffer_.size() >= kFlushSize) flush();
  }

  void flush() override {
    size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        struct pollfd p = {STDOUT_FILENO, POLLOUT, 0};
        poll(&p, 1, 1000);
      } else {
        break;  // the terminal is gone: the output has nowhere to go
      }
    }
    buffer_.clear();
  }

 private:
  static constexpr size_t kFlushSize = 1 << 16;
  std::string buffer_;
};

}  // namespace

ConsoleSink* make_terminal_console_sink() {
  static TerminalConsoleSink sink;
  return &sink;
}
