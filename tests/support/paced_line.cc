#include "support/paced_line.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace {

int64_t now_ns() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

PacedLine::PacedLine(int fd, int bytes_per_second)
    : fd_(fd), byte_ns_(1'000'000'000LL / bytes_per_second), next_ns_(now_ns()) {}

std::string PacedLine::take() {
  int64_t now = now_ns();
  if (next_ns_ > now) return "";
  size_t due = 1 + static_cast<size_t>((now - next_ns_) / byte_ns_);
  char buffer[4096];
  ssize_t n = read(fd_, buffer, std::min(due, sizeof buffer));
  if (n <= 0) {
    next_ns_ = now;  // the line is empty: no time is saved up for later
    return "";
  }
  next_ns_ += n * byte_ns_;
  if (static_cast<size_t>(n) < due) next_ns_ = std::max(next_ns_, now);
  std::string got(buffer, static_cast<size_t>(n));
  if (echo) send(got);
  return got;
}

void PacedLine::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      struct pollfd p = {fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
}
