/*
 * Asks poll() before reading, so an input in blocking mode does not stall the caller, and repeats
 * partial writes until the whole buffer is out.
 */
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/standard_streams.h"

namespace {
constexpr int kInput = 0;
constexpr int kOutput = 1;
}  // namespace

WaitDescriptor standard_input_wait() { return {kInput, POLLIN}; }

long read_standard_input(char* buffer, size_t size) {
  struct pollfd fd = {kInput, POLLIN, 0};
  int ready = poll(&fd, 1, 0);
  if (ready == 0) return kNothingWaiting;
  // An interrupted poll must not return 0, which the caller takes for the end of input.
  if (ready < 0) return errno == EINTR ? kNothingWaiting : 0;
  for (;;) {
    ssize_t count = read(kInput, buffer, size);
    if (count >= 0) return count;
    if (errno == EINTR) continue;
    return errno == EAGAIN ? kNothingWaiting : 0;
  }
}

bool write_standard_output(const char* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t count = write(kOutput, data + done, length - done);
    if (count > 0) {
      done += static_cast<size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && errno == EAGAIN) {
      struct pollfd fd = {kOutput, POLLOUT, 0};
      // The result is not needed: ready, interrupted or timed out after a second, the loop tries
      // the write again.
      poll(&fd, 1, 1000);
    } else {
      return false;
    }
  }
  return true;
}
