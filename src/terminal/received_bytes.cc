#include "terminal/received_bytes.h"

#include <algorithm>
#include <cstdint>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

namespace {
// How many received bytes one pass may show at most.
constexpr size_t kRunLength = 256;
}  // namespace

size_t show_received_run(bool prompt_as_dollar, int* last_taken) {
  // A pass shows what waits, up to a run of bytes; a 0x18 ends the run, so it is the
  // last value taken when no key follows.
  uint8_t received[kRunLength];
  size_t count = link_poll_chars(evm_port, received, sizeof received);
  if (count == 0) return 0;
  *last_taken = received[count - 1];
  if (prompt_as_dollar) {
    for (size_t i = 0; i < count; ++i)
      if (received[i] == kPrompt) received[i] = kShownPrompt;
  }
  console_write(reinterpret_cast<const char*>(received), count);
  // The burst has been taken as far as it has come: on to the screen with it, as a
  // terminal does, so screen and line work side by side.
  if (count < sizeof received) console_flush();
  return count;
}

QuietLine show_until_quiet(bool prompt_as_dollar, int quiet_ms, int limit_ms) {
  Clock* clock = seams().clock;
  const int64_t start = clock->now_ms();
  int64_t last_byte = start;
  int last_taken = 0;
  for (;;) {
    if (show_received_run(prompt_as_dollar, &last_taken) > 0) {
      last_byte = clock->now_ms();
    } else if (evm_port == nullptr || evm_port->device_lost()) {
      return QuietLine::kQuiet;  // nothing more can come
    }
    if (termination_requested() || hold_typed_keys(true)) return QuietLine::kLeft;
    int64_t now = clock->now_ms();
    int64_t quiet_left = quiet_ms - (now - last_byte);
    int64_t limit_left = limit_ms - (now - start);
    if (quiet_left <= 0) return QuietLine::kQuiet;
    if (limit_left <= 0) return QuietLine::kStillBusy;
    wait_for_activity(evm_port, static_cast<int>(std::min(quiet_left, limit_left)));
  }
}
