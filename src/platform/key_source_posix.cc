#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <deque>

#include "platform/break_signal.h"
#include "platform/clock.h"
#include "platform/key_decoder.h"
#include "platform/key_source.h"
#include "platform/seams.h"

namespace {

// How long a lone ESC waits for the rest of a sequence.
constexpr int kEscapeWaitMs = 30;

class TerminalKeySource : public KeySource {
 public:
  bool key_available() override {
    if (codes_.empty()) read_waiting_bytes();
    if (codes_.empty() && decoder_.pending() && seams().clock->now_ms() >= escape_deadline_) {
      int out[3];
      int n = decoder_.timeout(out);
      for (int i = 0; i < n; ++i) codes_.push_back(out[i]);
    }
    return !codes_.empty();
  }

  int take_key() override {
    int code = codes_.front();
    codes_.pop_front();
    return code;
  }

  void after_wait(bool key_ready) override {
    if (!key_ready) return;
    quiet_checks_ = 0;
    // Taken up by the very next key_available(), before anything else can read the
    // terminal; with codes still queued it would not read at once, so it is not kept.
    known_ready_ = codes_.empty();
  }

  int wait_descriptor() const override { return closed_ ? -1 : STDIN_FILENO; }

  int deadline_ms() const override {
    if (!decoder_.pending()) return -1;
    int64_t left = escape_deadline_ - seams().clock->now_ms();
    return left < 0 ? 0 : static_cast<int>(left);
  }

 private:
  void read_waiting_bytes() {
    if (closed_) return;
    // While a loop is busy (a burst from the EVM) the keyboard is looked at on every
    // 64th pass only, so a pass costs no system call; any wait resets this.
    if (quiet_checks_ > 0) {
      --quiet_checks_;
      return;
    }
    uint8_t buffer[256];
    for (;;) {
      // Standard input is read without blocking: poll() said so, or nothing is there.
      ssize_t n = read_nonblocking(buffer, sizeof buffer);
      if (n <= 0) {
        if (!decoder_.pending()) quiet_checks_ = kQuietChecks;
        return;
      }
      for (ssize_t i = 0; i < n; ++i) {
        int out[3];
        int count = decoder_.feed(buffer[i], out);
        for (int k = 0; k < count; ++k) codes_.push_back(out[k]);
      }
      if (decoder_.pending()) escape_deadline_ = seams().clock->now_ms() + kEscapeWaitMs;
      if (n < static_cast<ssize_t>(sizeof buffer)) return;
    }
  }

  ssize_t read_nonblocking(uint8_t* buffer, size_t size);

  KeyDecoder decoder_;
  std::deque<int> codes_;
  int64_t escape_deadline_ = 0;
  bool closed_ = false;
  int quiet_checks_ = 0;
  bool known_ready_ = false;  // the last wait saw bytes: read without asking poll() again
  static constexpr int kQuietChecks = 1024;
};

}  // namespace

ssize_t TerminalKeySource::read_nonblocking(uint8_t* buffer, size_t size) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  if (known_ready_) {
    known_ready_ = false;
    p.revents = POLLIN;
  } else if (poll(&p, 1, 0) <= 0) {
    return 0;
  }
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    if (!(p.revents & POLLIN)) {
      // The terminal is gone (hang-up): the program is ended as by SIGHUP.
      closed_ = true;
      request_termination();
      return 0;
    }
  }
  ssize_t n = read(STDIN_FILENO, buffer, size);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    closed_ = true;
    request_termination();
    return 0;
  }
  return n;
}

KeySource* make_terminal_key_source() {
  static TerminalKeySource source;
  return &source;
}
