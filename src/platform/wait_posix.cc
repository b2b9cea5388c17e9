#include <errno.h>
#include <poll.h>

#include <algorithm>

#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/serial_kit.h"
#include "platform/wait.h"

namespace {

// With in-memory seams there is nothing to poll: the clock stands in for the wait.
constexpr int kFakeWaitMs = 10;

struct WaitState {
  void (*redraw)() = nullptr;
};
WaitState state;

int combine_timeouts(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

void wait(SerialKit* port, int timeout_ms, bool with_serial, WaitDescriptor also) {
  Seams& s = seams();
  s.console->flush();
  if (port) port->flush_transmit();
  if (termination_requested()) return;
  // The handler of SIGCONT only asks: the screen is drawn here, between two pieces of
  // output, where everything written so far has reached the terminal.
  bool resized = take_resize_request();
  bool continued = take_redraw_request();
  if ((resized || continued) && state.redraw) {
    state.redraw();
    s.console->flush();
  }

  struct pollfd fds[3];
  int count = 0;
  int key_fd = s.keys->wait_descriptor();
  int key_at = -1, serial_at = -1;
  if (key_fd >= 0) {
    key_at = count;
    fds[count++] = {key_fd, POLLIN, 0};
  }
  int timeout = combine_timeouts(timeout_ms, s.keys->deadline_ms());
  if (port && !port->device_lost()) {
    short events = 0;
    if (with_serial && !port->receive_full()) events |= POLLIN;
    // Bytes the pace holds back may go at a known time; only a device that took no more
    // is waited for with POLLOUT (a pseudo-terminal always has room: that would spin).
    if (port->has_transmit_bytes() && port->held_by_pace()) {
      timeout = combine_timeouts(timeout, port->transmit_wait_ms());
    } else if (port->has_transmit_bytes()) {
      events |= POLLOUT;
    }
    if (events && port->descriptor() >= 0) {
      serial_at = count;
      fds[count++] = {port->descriptor(), events, 0};
    }
  }
  if (also.fd >= 0) fds[count++] = {also.fd, also.events, 0};
  bool key_ready = key_fd < 0;
  bool serial_ready = count == 0;
  if (count == 0) {
    // In-memory devices: what has arrived is there at once, so look before pausing.
    if (port && with_serial) {
      port->pump();
      if (port->receive_waiting() > 0) return;
    }
    s.clock->pause_ms(timeout < 0 ? kFakeWaitMs : std::max(timeout, 1));
  } else if (poll(fds, count, timeout) > 0) {  // EINTR (a break, a signal) ends it as well
    key_ready = key_at >= 0 && fds[key_at].revents != 0;
    if (serial_at >= 0) {
      short revents = fds[serial_at].revents;
      serial_ready = revents != 0;
      // A hung-up line stays "ready" for ever: take it as gone rather than spin on it.
      if ((revents & (POLLHUP | POLLERR | POLLNVAL)) && !(revents & POLLIN)) port->mark_lost();
    }
  }
  // Only a line that poll() saw ready is read now; the others are left for the next look.
  if (port) {
    port->flush_transmit();
    if (serial_ready && with_serial) port->pump();
  }
  s.keys->after_wait(key_ready);
}

}  // namespace

void wait_for_activity(SerialKit* port, int timeout_ms) { wait(port, timeout_ms, true, {}); }

void wait_for_activity(SerialKit* port, int timeout_ms, WaitDescriptor also) {
  wait(port, timeout_ms, true, also);
}

void wait_for_key_activity(int timeout_ms) { wait(SerialKit::newest(), timeout_ms, false, {}); }

WaitDescriptor readable_descriptor(int fd) { return {fd, static_cast<short>(POLLIN)}; }

void wait_for_key_activity(int timeout_ms, WaitDescriptor also) {
  wait(SerialKit::newest(), timeout_ms, false, also);
}

void set_screen_redraw(void (*redraw)()) { state.redraw = redraw; }

void (*screen_redraw())() { return state.redraw; }

void reset_wait_state() { state = WaitState{}; }
