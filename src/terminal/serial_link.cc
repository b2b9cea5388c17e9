#include "terminal/serial_link.h"

#include <cstdio>
#include <new>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "terminal/program_state.h"

namespace {

// A send that finds the line taking nothing for this long gives up (the EVM is off,
// or the cable is out): no wait on the EVM may last for ever.
constexpr int kSendStallMs = 5000;
constexpr size_t kEchoThreshold = 10;

[[noreturn]] void fail_open(int code, const char* device_name) {
  console_printf("\n Port didn't open, code %d.", code);
  console_printf("\n%s: %s.\n", device_name, serial_open_reason(code));
  exit_program(code);
}

// Waits for room in the transmit ring; false when the line took nothing for too long.
bool wait_for_room(SerialKit* port) {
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

}  // namespace

void link_open() {
  if (evm_port) return;
  int code = kSerialOtherFailure;
  char device_name[256];
  std::unique_ptr<SerialDevice> device =
      seams().open_port(comm_port_number, &code, device_name, sizeof device_name);
  if (!device) fail_open(code, device_name);
  evm_port = new (std::nothrow) SerialKit(std::move(device));
  if (!evm_port) {
    console_write("Malloc croaked on port open.");
    exit_program(1);
  }
  link_is_open = 1;
  link_send_char(evm_port, CR);
}

void link_close() {
  link_is_open = 0;
  if (!evm_port) return;
  evm_port->flush_transmit();
  delete evm_port;
  evm_port = nullptr;
}

void link_send_char(SerialKit* port, int byte) {
  if (!port || !wait_for_room(port)) return;
  while (port->receive_waiting() >= kEchoThreshold) link_echo_one(port);
  port->send_byte(static_cast<uint8_t>(byte));
}

uint16_t link_poll_char(SerialKit* port) {
  if (!port) return SerialKit::kNothingReceived;
  return port->receive();
}

size_t link_poll_chars(SerialKit* port, uint8_t* out, size_t max) {
  if (!port) return 0;
  return port->receive_run(out, max, CNTL_X);
}

void link_echo_one(SerialKit* port) {
  uint16_t word = link_poll_char(port);
  if (!(word & SerialKit::kNothingReceived)) console_put_char(word & 0xFF);
}

int link_send_text(SerialKit* port, const char* text, size_t length) {
  if (!port) return -1;
  return port->block_send(text, length);
}

bool link_tx_idle(SerialKit* port) { return !port || port->transmitter_idle(); }

int link_wait_char(SerialKit* port, int timeout_ms, bool esc_leaves) {
  Clock* clock = seams().clock;
  int64_t deadline = clock->now_ms() + timeout_ms;
  for (;;) {
    uint16_t word = link_poll_char(port);
    if (!(word & SerialKit::kNothingReceived)) return word & 0xFF;
    if (!port || port->device_lost() || termination_requested()) return kLinkTimedOut;
    while (esc_leaves && key_available()) {
      if (read_key() == ESC) return kLinkEscaped;
    }
    int64_t left = deadline - clock->now_ms();
    if (left <= 0) return kLinkTimedOut;
    wait_for_activity(port, static_cast<int>(left));
  }
}
