#include "terminal/link/serial_link.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/screen_size.h"
#include "console/visible_text.h"
#include "console/word_wrap.h"
#include "platform/break_signal.h"
#include "platform/console_sink.h"
#include "platform/port_opening.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "terminal/link/board_run.h"
#include "terminal/link/program_state.h"

namespace {

// Receives one byte and, if one came, writes it to standard output.
void link_echo_one(SerialKit* port);

// A send that finds the line taking nothing for this long gives up (the EVM is off,
// or the cable is out): no wait on the EVM may last for ever.
constexpr int kSendStallMs = 5000;
constexpr size_t kEchoThreshold = 10;
// How often a link that is down tries its device again; while the board is in use by
// another connection or program, the wait doubles after each try, up to a bound.
constexpr int kRetryMs = 1000;
constexpr int kInUseRetryLimitMs = 16000;

// The screen's message stays as it was; the same reason goes to standard error once
// the terminal is back, where it stands after the screen has gone and scripts look.
// Both are broken between words to fit the screen, but for a script's one line.
[[noreturn]] void fail_open(int code, const char* device_name) {
  std::string reason = link_open_failure(code);
  console_printf("\n Port didn't open, code %d.", code);
  std::string told = visible_text(device_name) + ": " + reason + ".";
  console_printf("\n%s\n", wrap_words(told, static_cast<size_t>(screen_columns() - 1)).c_str());
  // One line for a script that reads it; broken between words on a terminal.
  std::string line = "vok: " + visible_text(device_name) + ": " + reason;
  if (standard_error_is_terminal())
    line = wrap_words(line, static_cast<size_t>(screen_columns() - 1));
  exit_program(code, (line + "\n").c_str());
}

// Waits for room in the transmit ring; false when the line took nothing for too long.
bool wait_for_room(SerialKit* port) {
  if (port->transmit_free() > 0) {
    port->clear_stalled();
    return true;
  }
  Clock* clock = seams().clock;
  int64_t deadline = clock->now_ms() + kSendStallMs;
  while (port->transmit_free() == 0) {
    if (port->device_lost() || port->stalled() || termination_requested()) return false;
    int64_t left = deadline - clock->now_ms();
    if (left <= 0) {
      port->mark_stalled();
      return false;
    }
    wait_for_activity(port, static_cast<int>(left));
  }
  port->clear_stalled();
  return true;
}

// A device that is gone: the place of one that was lost until it is back.
class AbsentDevice : public SerialDevice {
 public:
  int read_some(uint8_t*, size_t) override { return -1; }
  int write_some(const uint8_t*, size_t) override { return -1; }
  int output_pending() override { return 0; }
  int descriptor() const override { return -1; }
};

// What the link keeps between its calls besides evm_port and link_is_open.
struct LinkState {
  // The name of the device of the latest opening, for the messages about it.
  char device_name[256] = "";
  // Set by link_close: the next opening brings the link back after another program ran.
  bool reopen_due = false;
  // Set by link_go_down: the user has been told that the link is lost, and the device
  // is tried again from next_try_ms on. Cleared when the link is opened or closed.
  bool down = false;
  int64_t next_try_ms = 0;
  // A dropped send has rung the bell in this pass of the main loop.
  bool bell_rung = false;
  // Sees what link_send_char shows.
  LinkEchoWatch echo_watch = nullptr;
  // The try at reopening a link that is down, while it is under way (a network server
  // that has not answered yet).
  std::unique_ptr<PortOpening> opening;
  // The milliseconds from one try to the next.
  int retry_ms = kRetryMs;
  // The board refused the link (why, in words), and whether the user has been told;
  // kept until the board's prompt comes after a reopening.
  bool in_use = false;
  bool in_use_told = false;
  std::string in_use_reason;
  // After a reopening the link is back only once the board's prompt has come: then the
  // user is to be told, before the prompt, which is held back for that one pass.
  bool awaiting_prompt = false;
  bool back_due = false;
  bool prompt_held = false;
};

LinkState state;

SerialKit* new_port(std::unique_ptr<SerialDevice> device) {
  SerialKit* port = new (std::nothrow) SerialKit(std::move(device));
  if (!port) {
    console_write("Malloc croaked on port open.");
    exit_program(1);
  }
  return port;
}

// Opens the device of comm_port_number; null with *code when it cannot be opened.
SerialKit* open_port(int* code) {
  std::unique_ptr<SerialDevice> device =
      seams().open_port(comm_port_number, code, state.device_name, sizeof state.device_name);
  return device ? new_port(std::move(device)) : nullptr;
}

// Forgets a loss: the link has just been opened or closed.
void forget_loss() {
  state.down = false;
  state.bell_rung = false;
  state.opening.reset();
}

// Starts opening the device of comm_port_number; its name goes into state.device_name.
std::unique_ptr<PortOpening> start_opening() {
  Seams& s = seams();
  if (s.start_port)
    return s.start_port(comm_port_number, state.device_name, sizeof state.device_name);
  int code = kSerialOtherFailure;
  std::unique_ptr<SerialDevice> device =
      s.open_port(comm_port_number, &code, state.device_name, sizeof state.device_name);
  return finished_opening(std::move(device), code);
}

// True when a try at reopening a link that is down is due; the next one is then due a
// second later.
bool retry_due() {
  int64_t now = seams().clock->now_ms();
  if (now < state.next_try_ms) return false;
  // While the board is in use each try waits twice as long as the one before.
  if (state.in_use) state.retry_ms = std::min(state.retry_ms * 2, kInUseRetryLimitMs);
  state.next_try_ms = now + state.retry_ms;
  return true;
}

// The board is in use: said once, and each try after the next waits twice as long.
void note_in_use(const std::string& reason) {
  if (!state.in_use) state.in_use_reason = reason;
  state.in_use = true;
}

// The board's prompt came after a reopening: the link is back, and the tries start
// again from a second.
void note_prompt() {
  state.awaiting_prompt = false;
  state.back_due = true;
  state.in_use = false;
  state.in_use_told = false;
  state.retry_ms = kRetryMs;
}

// The link is up on port, in the place of a lost one; the EVM gets CR.
void start_link(SerialKit* port) {
  delete evm_port;
  evm_port = port;
  link_is_open = 1;
  forget_loss();
  link_send_char(evm_port, CR);
}

// A byte for a device that is gone is dropped, never kept to go out later; an
// operation that is sending stops as it does when the line takes nothing. Once the
// user knows that the link is down, the bell says so, at most once per pass.
void drop_send(SerialKit* port) {
  port->mark_stalled();
  if (!state.down || state.bell_rung) return;
  console_put_char(kBell);
  state.bell_rung = true;
}

// Closes the device of a lost link: evm_port stays, with no device behind it
// (device_lost() is true), and link_is_open stays 1 until link_close or link_reopen.
void release_device() {
  SerialKit* absent = new_port(std::make_unique<AbsentDevice>());
  absent->mark_lost();
  delete evm_port;
  evm_port = absent;
  link_is_open = 1;
}

}  // namespace

std::string link_open_failure(int code) { return serial_open_failure_reason(code); }

int link_try_open() {
  if (evm_port) return kSerialOpened;
  state.reopen_due = false;
  int code = kSerialOtherFailure;
  SerialKit* port = open_port(&code);
  if (!port) return code;
  start_link(port);
  return kSerialOpened;
}

void link_open() {
  if (evm_port) return;
  bool reopening = state.reopen_due;
  int code = link_try_open();
  if (code == kSerialOpened) return;
  if (!reopening) fail_open(code, state.device_name);
  // The device did not come back after another program ran: the session goes on with
  // the link lost, and the link watch brings it back when it can.
  release_device();
}

bool link_reopen() {
  if (!state.opening) {
    if (!retry_due()) return false;
    state.opening = start_opening();
  }
  if (!state.opening->step()) return false;  // the server has not answered yet
  std::unique_ptr<SerialDevice> device = state.opening->take();
  int code = state.opening->code();
  state.opening.reset();
  if (!device) {
    if (code == kSerialInUse) note_in_use(link_open_failure(code));
    return false;
  }
  start_link(new_port(std::move(device)));
  state.awaiting_prompt = true;
  return true;
}

bool link_take_in_use_notice() {
  if (!state.in_use || state.in_use_told) return false;
  state.in_use_told = true;
  return true;
}

bool link_board_in_use() { return state.in_use; }

const char* link_in_use_reason() { return state.in_use_reason.c_str(); }

bool link_take_back_notice() {
  if (!state.back_due) return false;
  state.back_due = false;
  return true;
}

void link_idle_wait(int timeout_ms) {
  WaitDescriptor also;
  // A device found gone by the pass that ended (or a prompt held back) is for the link
  // watch of the next pass, at once.
  bool lost_now = evm_port && evm_port->device_lost() && !state.down;
  int timeout = state.prompt_held || state.back_due || lost_now ? 0 : timeout_ms;
  if (state.down && state.opening) {
    also = state.opening->wait_on();
    timeout = std::min(timeout, state.opening->due_in_ms());
  } else if (state.down) {
    int64_t until_try = state.next_try_ms - seams().clock->now_ms();
    timeout = static_cast<int>(std::clamp<int64_t>(until_try, 0, timeout));
  }
  wait_for_activity(evm_port, timeout, also);
}

LinkHealth link_health() {
  if (evm_port == nullptr || !evm_port->device_lost()) return LinkHealth::kUp;
  return state.down ? LinkHealth::kDown : LinkHealth::kLost;
}

void link_go_down() {
  bool refused = evm_port && evm_port->device() && evm_port->device()->board_in_use();
  state.awaiting_prompt = false;
  // Whatever the board was running, its stop can no longer be told from the line.
  board_run_forget();
  // The device is closed at once: a USB adapter plugged in again then gets its old name
  // back instead of the next free one.
  release_device();
  state.down = true;
  if (refused) note_in_use("in use by another connection");
  state.next_try_ms = seams().clock->now_ms() + state.retry_ms;
}

void link_begin_pass() { state.bell_rung = false; }

const char* link_device_name() { return state.device_name; }

void link_close() {
  link_is_open = 0;
  state.reopen_due = true;
  forget_loss();
  state.awaiting_prompt = false;
  state.prompt_held = false;
  if (!evm_port) return;
  evm_port->flush_transmit();
  delete evm_port;
  evm_port = nullptr;
}

void link_send_char(SerialKit* port, int byte) {
  if (!port) return;
  // The common case of a download: room, nothing to show, nothing to read yet.
  if (port->queue_if_quiet(static_cast<uint8_t>(byte), kEchoThreshold)) return;
  if (port->device_lost()) {
    drop_send(port);
    return;
  }
  if (!wait_for_room(port)) return;
  // Shows what waits until fewer than 10 bytes are left of it; bytes that keep coming
  // meanwhile (an EVM that floods the line) do not hold the byte back for ever.
  for (size_t left = port->receive_waiting(); left >= kEchoThreshold; --left) link_echo_one(port);
  port->send_byte(static_cast<uint8_t>(byte));
}

uint16_t link_poll_char(SerialKit* port) {
  if (!port) return SerialKit::kNothingReceived;
  if (state.prompt_held) {
    state.prompt_held = false;
    const uint8_t prompt = kPrompt;
    board_run_take(&prompt, 1);
    return prompt;
  }
  uint16_t word = port->receive();
  if (word & SerialKit::kNothingReceived) return word;
  if (state.awaiting_prompt && word == static_cast<uint8_t>(kPrompt)) note_prompt();
  const uint8_t byte = word & 0xFF;
  board_run_take(&byte, 1);
  return word;
}

size_t link_poll_chars(SerialKit* port, uint8_t* out, size_t max) {
  if (!port || max == 0) return 0;
  if (state.prompt_held) {
    state.prompt_held = false;
    out[0] = kPrompt;
    board_run_take(out, 1);
    return 1;
  }
  if (!state.awaiting_prompt) {
    size_t taken = port->receive_run(out, max, CNTL_X);
    board_run_take(out, taken);
    return taken;
  }
  // Until the prompt after a reopening the bytes are looked at one by one; the prompt
  // itself waits for the next pass, after the line that says the link is back.
  size_t count = 0;
  while (count < max) {
    uint16_t word = port->receive();
    if (word & SerialKit::kNothingReceived) break;
    uint8_t byte = word & 0xFF;
    if (byte == kPrompt) {
      note_prompt();
      state.prompt_held = true;
      break;
    }
    out[count++] = byte;
    if (byte == CNTL_X) break;
  }
  board_run_take(out, count);
  return count;
}

namespace {

void link_echo_one(SerialKit* port) {
  uint16_t word = link_poll_char(port);
  if (word & SerialKit::kNothingReceived) return;
  console_put_char(word & 0xFF);
  if (state.echo_watch) state.echo_watch(static_cast<uint8_t>(word & 0xFF));
}

}  // namespace

int link_send_text(SerialKit* port, const char* text, size_t length) {
  if (!port) return -1;
  if (port->device_lost()) {
    drop_send(port);
    return -1;
  }
  return port->block_send(text, length);
}

void reset_link_state() { state = LinkState{}; }

bool link_stop_program() {
  if (!board_running()) return false;
  if (board_run_abort_sent()) return true;
  link_send_char(evm_port, kAbortByte);
  if (evm_port) evm_port->flush_transmit();
  board_run_note_abort();
  return true;
}

void set_link_echo_watch(LinkEchoWatch watch) { state.echo_watch = watch; }

void link_send_line_end() {
  link_send_char(evm_port, CR);
  link_send_char(evm_port, LF);
}

bool link_tx_idle(SerialKit* port) { return !port || port->transmitter_idle(); }

LinkArrivals link_arrivals() {
  if (!evm_port) return {};
  evm_port->pump();
  return {evm_port->bytes_arrived(), evm_port->prompts_arrived()};
}

void link_pause_for_answer(int ms, const LinkArrivals& since, uint64_t bytes, uint64_t prompts) {
  Clock* clock = seams().clock;
  int64_t deadline = clock->now_ms() + ms;
  for (;;) {
    hold_typed_keys(false);
    LinkArrivals now = link_arrivals();
    if (now.bytes >= since.bytes + bytes && now.prompts >= since.prompts + prompts) return;
    int64_t left = deadline - clock->now_ms();
    if (left <= 0 || termination_requested() || !evm_port || evm_port->device_lost()) return;
    // A full receive ring takes no more: then only the time is left to wait for.
    if (evm_port->receive_full()) return link_pause(static_cast<int>(left));
    // The bytes stay in the ring for the loop, so the wait is for the line's descriptor
    // to have more, not for the ring to hold any (it may well hold some already).
    wait_for_key_activity(static_cast<int>(left), readable_descriptor(evm_port->descriptor()));
  }
}

int link_wait_char(SerialKit* port, int timeout_ms, bool esc_leaves) {
  Clock* clock = seams().clock;
  int64_t deadline = clock->now_ms() + timeout_ms;
  for (;;) {
    uint16_t word = link_poll_char(port);
    if (!(word & SerialKit::kNothingReceived)) return word & 0xFF;
    if (!port || port->device_lost() || termination_requested()) return kLinkTimedOut;
    // Keys typed meanwhile wait for the loop, in order; only an ESC that may leave the
    // wait is taken here.
    if (hold_typed_keys(esc_leaves)) return kLinkEscaped;
    int64_t left = deadline - clock->now_ms();
    if (left <= 0) return kLinkTimedOut;
    wait_for_activity(port, static_cast<int>(left));
  }
}

void link_pause(int ms) {
  Clock* clock = seams().clock;
  int64_t deadline = clock->now_ms() + ms;
  for (;;) {
    if (evm_port) evm_port->flush_transmit();
    hold_typed_keys(false);
    int64_t left = deadline - clock->now_ms();
    if (left <= 0 || termination_requested()) return;
    // Only the keyboard wakes this wait: what the EVM answers stays for the loop.
    wait_for_key_activity(static_cast<int>(left));
  }
}
