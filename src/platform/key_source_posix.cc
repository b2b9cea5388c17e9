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

// Ctrl-C, the break key. The terminal runs without ISIG, so it arrives as this byte.
constexpr uint8_t kBreakByte = 0x03;
// The longest a sequence may take from its ESC to its end, however its bytes trickle in.
constexpr int kSequenceMs = 2000;
// Codes held for a program that reads no keys for a while (a download); beyond this the
// terminal keeps what else is typed until keys are read again.
constexpr size_t kMaxQueuedCodes = 65536;

class TerminalKeySource : public KeySource {
 public:
  bool key_available() override {
    read_unless_quiet();
    expire_sequence();
    return !codes_.empty();
  }

  int take_key() override {
    int code = codes_.front();
    codes_.pop_front();
    return code;
  }

  // What the wait saw arrive is taken in at once, so a Ctrl-C is a break even for a loop
  // that reads no keys, and the terminal is not "ready" again at the next wait.
  void after_wait(bool key_ready) override {
    if (key_ready) {
      quiet_checks_ = 0;
      read_waiting_bytes(true);
    }
    expire_sequence();
  }

  int wait_descriptor() const override {
    return closed_ || codes_.size() >= kMaxQueuedCodes ? -1 : STDIN_FILENO;
  }

  int deadline_ms() const override {
    if (!decoder_.pending()) return -1;
    int64_t left = sequence_deadline() - seams().clock->now_ms();
    return left < 0 ? 0 : static_cast<int>(left);
  }

 private:
  // While a loop is busy (a burst from the EVM) the keyboard is looked at on every
  // 1024th pass only, so a pass costs no system call; any wait resets this.
  void read_unless_quiet() {
    if (quiet_checks_ > 0) {
      --quiet_checks_;
      return;
    }
    read_waiting_bytes(false);
  }

  void read_waiting_bytes(bool known_ready) {
    uint8_t buffer[256];
    while (!closed_ && codes_.size() < kMaxQueuedCodes) {
      // Standard input is read without blocking: poll() said so, or nothing is there.
      ssize_t n = read_nonblocking(buffer, sizeof buffer, known_ready);
      known_ready = false;
      if (n <= 0) {
        if (!decoder_.pending()) quiet_checks_ = kQuietChecks;
        return;
      }
      take_bytes(buffer, static_cast<size_t>(n));
      if (n < static_cast<ssize_t>(sizeof buffer)) return;
    }
  }

  void take_bytes(const uint8_t* bytes, size_t count) {
    int64_t now = seams().clock->now_ms();
    for (size_t i = 0; i < count; ++i) {
      // Every Ctrl-C is a break the moment it is read, whatever keys wait before it.
      if (bytes[i] == kBreakByte) {
        note_break_key();
        continue;
      }
      bool was_pending = decoder_.pending();
      int out[KeyDecoder::kMaxCodes];
      int n = decoder_.feed(bytes[i], out);
      for (int k = 0; k < n; ++k) codes_.push_back(out[k]);
      if (decoder_.pending() && !was_pending) sequence_start_ = now;
    }
    last_byte_ = now;
  }

  int64_t sequence_deadline() const {
    int64_t gap_end = last_byte_ + decoder_.wait_ms();
    int64_t whole_end = sequence_start_ + kSequenceMs;
    return gap_end < whole_end ? gap_end : whole_end;
  }

  // A sequence whose rest did not come in time: a lone ESC is the ESC key, anything
  // longer is dropped.
  void expire_sequence() {
    if (!decoder_.pending() || seams().clock->now_ms() < sequence_deadline()) return;
    int out[KeyDecoder::kMaxCodes];
    int n = decoder_.timeout(out);
    for (int i = 0; i < n; ++i) codes_.push_back(out[i]);
  }

  ssize_t read_nonblocking(uint8_t* buffer, size_t size, bool known_ready);

  KeyDecoder decoder_;
  std::deque<int> codes_;
  int64_t last_byte_ = 0;
  int64_t sequence_start_ = 0;
  bool closed_ = false;
  int quiet_checks_ = 0;
  static constexpr int kQuietChecks = 1024;
};

}  // namespace

ssize_t TerminalKeySource::read_nonblocking(uint8_t* buffer, size_t size, bool known_ready) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  if (known_ready) {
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
