#include "terminal/link/received_bytes.h"

#include <algorithm>
#include <cstdint>

#include "console/board_controls.h"
#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "terminal/link/board_run.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {
// How many received bytes one pass may show at most.
constexpr size_t kRunLength = 256;
}  // namespace

namespace {

struct ReceivedBytesState {
  // What of the board's control sequences reaches the screen in native mode.
  BoardControlFilter native_controls{BoardControls::kNative};
};
ReceivedBytesState state;

// Native mode's display: every byte as it came, but for the control sequences that
// reach past the screen (console/board_controls).
void show_bytes_unchanged(const uint8_t* bytes, size_t count) {
  uint8_t passed[kRunLength + BoardControlFilter::kLongestSequence];
  for (size_t from = 0; from < count; from += kRunLength) {
    size_t n = std::min(count - from, kRunLength);
    size_t shown = 0;
    const uint8_t* text = state.native_controls.filter(bytes + from, n, passed, &shown);
    console_write(reinterpret_cast<const char*>(text), shown);
  }
}

}  // namespace

const BoardDisplay kUnchangedDisplay = {show_bytes_unchanged, nullptr, nullptr};

void reset_received_bytes() { state = ReceivedBytesState{}; }

size_t show_received_run(const BoardDisplay& display, int* last_taken) {
  // A pass shows what waits, up to a run of bytes; a 0x18 ends the run, so it is the
  // last value taken when no key follows.
  uint8_t received[kRunLength];
  size_t count = link_poll_chars(evm_port, received, sizeof received);
  if (count == 0) return 0;
  *last_taken = received[count - 1];
  display.show(received, count);
  // The burst has been taken as far as it has come: on to the screen with it, as a
  // terminal does, so screen and line work side by side.
  if (count < sizeof received) console_flush();
  return count;
}

int write_due_text(const BoardDisplay& display) {
  if (!display.held_ms) return -1;
  int due = display.held_ms();
  if (due != 0) return due;
  display.release();
  console_flush();
  return display.held_ms();
}

QuietLine show_until_quiet(const BoardDisplay& display, int quiet_ms, int limit_ms) {
  Clock* clock = seams().clock;
  const int64_t start = clock->now_ms();
  int64_t last_byte = start;
  int last_taken = 0;
  for (;;) {
    if (show_received_run(display, &last_taken) > 0) {
      last_byte = clock->now_ms();
    } else if (evm_port == nullptr || evm_port->device_lost()) {
      return QuietLine::kQuiet;  // nothing more can come
    }
    if (termination_requested() || hold_typed_keys(true)) return QuietLine::kLeft;
    int64_t now = clock->now_ms();
    int64_t quiet_left = quiet_ms - (now - last_byte);
    int64_t limit_left = limit_ms - (now - start);
    int due = write_due_text(display);
    if (quiet_left <= 0) return QuietLine::kQuiet;
    if (limit_left <= 0) return QuietLine::kStillBusy;
    int64_t wait = std::min(quiet_left, limit_left);
    if (due >= 0) wait = std::min<int64_t>(wait, due);
    wait_for_activity(evm_port, static_cast<int>(wait));
  }
}

ProgramStop stop_program_and_show(const BoardDisplay& display, int limit_ms) {
  if (!link_stop_program()) return ProgramStop::kStopped;
  Clock* clock = seams().clock;
  const int64_t start = clock->now_ms();
  int last_taken = 0;
  while (board_running()) {
    bool found = show_received_run(display, &last_taken) > 0;
    if (!found && (evm_port == nullptr || evm_port->device_lost())) return ProgramStop::kLeft;
    if (termination_requested() || hold_typed_keys(true)) return ProgramStop::kLeft;
    int due = write_due_text(display);
    if (!board_running() || found) continue;
    int64_t left = limit_ms - (clock->now_ms() - start);
    if (left <= 0) {
      board_run_forget();
      return ProgramStop::kNoStop;
    }
    if (due >= 0) left = std::min<int64_t>(left, due);
    wait_for_activity(evm_port, static_cast<int>(left));
  }
  return ProgramStop::kStopped;
}
