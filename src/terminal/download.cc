#include "terminal/download.h"

#include <cstring>

#include "console/console_output.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/visible_text.h"
#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "console/dos_text_reader.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

namespace {

// The EVM needs a moment after "nobr" before it takes "load t".
constexpr int kPauseMs = 50;
// A line that takes nothing for this long stops the download.
constexpr int kStallMs = 5000;
// While the kernel still holds bytes for a real UART there is no event to wait for.
constexpr int kDrainPollMs = 10;
constexpr char kNotTakingData[] = "\nThe EVM is not taking data: the download has stopped.";

constexpr int kNoByte = -1;

struct Download {
  SerialKit* port;
  int previous = kNoByte;  // the last byte the download's own polls took
};

bool name_is_blank(const char* name) {
  return name[0] == '\0' || name[0] == ESC || name[0] == ' ';
}

// Bytes that have not left the PC yet.
size_t bytes_pending(SerialKit* port) {
  return (SerialKit::kTransmitSize - port->transmit_free()) +
         static_cast<size_t>(port->device()->output_pending());
}

// Polls the link once; a byte that came is remembered as the previous byte and shown.
// The echo steps are waits, so they look at the line itself every time.
bool echo_one(Download& d) {
  d.port->pump();
  uint16_t word = link_poll_char(d.port);
  if (word & SerialKit::kNothingReceived) return false;
  d.previous = word & 0xFF;
  console_put_char(d.previous);
  return true;
}

// Waits until the transmitter is idle, echoing when asked; false when the line took
// nothing for kStallMs.
bool wait_until_idle(Download& d, bool echo) {
  Clock* clock = seams().clock;
  int64_t last_progress = clock->now_ms();
  size_t last_pending = bytes_pending(d.port);
  while (!link_tx_idle(d.port)) {
    if (termination_requested()) return true;
    if (echo && echo_one(d)) continue;
    size_t pending = bytes_pending(d.port);
    if (pending < last_pending) last_progress = clock->now_ms();
    last_pending = pending;
    int64_t quiet = clock->now_ms() - last_progress;
    if (quiet >= kStallMs) return false;
    wait_for_activity(d.port, kDrainPollMs);
  }
  return true;
}

// Sends one file byte as the monitor's terminal input; false when sending must stop.
bool send_file_byte(Download& d, char byte) {
  if (byte == '\n') link_send_char(d.port, CR);
  link_send_char(d.port, static_cast<unsigned char>(byte));
  if (d.port->stalled()) return false;
  uint16_t word = link_poll_char(d.port);
  if (!(word & SerialKit::kNothingReceived)) {
    if (d.previous == 'Y') {
      console_printf("\nLast character sent = (%c)\n", byte);
      return false;
    }
    d.previous = word & 0xFF;
    console_put_char(d.previous);
  }
  if (break_pending) {
    break_pending = 0;
    return false;
  }
  return !termination_requested();
}

// Sends the whole file; false when the line stopped taking data.
bool send_file(Download& d, DosTextReader& file) {
  // The file goes as it is, NUL bytes and all.
  char piece[256];
  size_t length = 0;
  while (file.read_line(piece, sizeof piece, &length)) {
    for (size_t i = 0; i < length; ++i) {
      if (!send_file_byte(d, piece[i])) return !d.port->stalled();
    }
  }
  return true;
}

void send_command(SerialKit* port, const char* command) {
  link_send_text(port, command, std::strlen(command));
  link_send_line_end();
}

void report_not_taking_data() {
  console_write(kNotTakingData);
  wait_any_key();
}

}  // namespace

void download_srecords() {
  if (name_is_blank(load_file_name)) {
    clear_screen();
    print_at(6, 4, "Load File Name not specified.");
    wait_any_key();
    return;
  }
  DosTextReader file;
  if (!file.open(load_file_name)) {
    clear_screen();
    print_at(10, 10, "Can't open file (%s).", visible_text(load_file_name).c_str());
    wait_any_key();
    return;
  }
  if (!evm_port) return;
  Download d{evm_port};
  d.port->clear_stalled();
  send_command(d.port, "nobr");
  bool flowing = !d.port->stalled() && wait_until_idle(d, true);
  if (flowing) {
    seams().clock->pause_ms(kPauseMs);
    send_command(d.port, "load t");
    flowing = !d.port->stalled() && wait_until_idle(d, true);
  }
  if (flowing) flowing = send_file(d, file) && wait_until_idle(d, false);
  file.close();
  if (!flowing) report_not_taking_data();
}
