#include "terminal/link_watch.h"

#include <cstdint>

#include "console/console_output.h"
#include "platform/seams.h"
#include "platform/serial_kit.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

namespace {

constexpr int kRetryMs = 1000;
constexpr int kBell = 7;

struct Watch {
  bool loss_shown = false;
  bool bell_rung = false;
  int64_t next_try_ms = 0;
};

Watch& watch() {
  static Watch state;
  return state;
}

}  // namespace

void link_watch() {
  Watch& w = watch();
  w.bell_rung = false;
  if (evm_port == nullptr || !evm_port->device_lost()) return;
  int64_t now = seams().clock->now_ms();
  if (!w.loss_shown) {
    // What the EVM sent before the line went is shown before the line says so.
    if (evm_port->receive_waiting() > 0) return;
    // The device is closed at once: a USB adapter plugged in again then gets its old
    // name back instead of the next free one.
    link_release_device();
    console_printf("\n*** Link to %s lost; retrying every second.\n", link_device_name());
    w.loss_shown = true;
    w.next_try_ms = now + kRetryMs;
    return;
  }
  if (now < w.next_try_ms) return;
  w.next_try_ms = now + kRetryMs;
  if (link_reopen()) console_printf("\n*** Link to %s is back.\n", link_device_name());
}

void link_watch_dropped_send() {
  Watch& w = watch();
  if (!w.loss_shown || w.bell_rung) return;
  console_put_char(kBell);
  w.bell_rung = true;
}

void link_watch_reset() { watch() = Watch{}; }
