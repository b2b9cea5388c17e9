#include "platform/serial_kit.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kQuietReadSkips = 1024;
}

SerialKit::SerialKit(std::unique_ptr<SerialDevice> device) : device_(std::move(device)) {}

void SerialKit::read_device() {
  if (lost_ || rx_count_ == kReceiveSize) return;
  while (rx_count_ < kReceiveSize) {
    size_t tail = (rx_head_ + rx_count_) % kReceiveSize;
    size_t room = std::min(kReceiveSize - rx_count_, kReceiveSize - tail);
    int n = device_->read_some(rx_ + tail, room);
    if (n < 0) {
      lost_ = true;
      return;
    }
    if (n == 0) {
      quiet_reads_ = kQuietReadSkips;
      return;
    }
    rx_count_ += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < room) {
      // The device gave less than there was room for, so it has nothing more now; the
      // next look is left to the wake-up of a wait instead of a read that finds nothing.
      quiet_reads_ = kQuietReadSkips;
      return;
    }
  }
}

void SerialKit::flush_transmit() {
  while (tx_count_ > 0 && !lost_) {
    size_t run = std::min(tx_count_, kTransmitSize - tx_head_);
    int n = device_->write_some(tx_ + tx_head_, run);
    if (n < 0) {
      lost_ = true;
      return;
    }
    if (n == 0) return;
    tx_head_ = (tx_head_ + static_cast<size_t>(n)) % kTransmitSize;
    tx_count_ -= static_cast<size_t>(n);
  }
}

void SerialKit::pump() {
  flush_transmit();
  fill_receive(true);
}

bool SerialKit::make_room() {
  flush_transmit();
  return tx_count_ < kTransmitSize;
}

size_t SerialKit::receive_run(uint8_t* out, size_t max, uint8_t stop) {
  if (rx_count_ == 0) {
    // A loop that is busy showing a burst still gets typed keys out with each read.
    if (quiet_reads_ == 0) flush_transmit();
    fill_receive(false);
    if (rx_count_ == 0) return 0;
  }
  size_t n = 0;
  while (n < max && rx_count_ > 0) {
    size_t span = std::min({max - n, rx_count_, kReceiveSize - rx_head_});
    const uint8_t* from = rx_ + rx_head_;
    const void* found = std::memchr(from, stop, span);
    if (found) span = static_cast<size_t>(static_cast<const uint8_t*>(found) - from) + 1;
    std::memcpy(out + n, from, span);
    n += span;
    rx_head_ = (rx_head_ + span) % kReceiveSize;
    rx_count_ -= span;
    if (found) break;
  }
  return n;
}

int SerialKit::block_send(const char* text, size_t length) {
  if (kTransmitSize - tx_count_ < length) flush_transmit();
  if (kTransmitSize - tx_count_ < length) return -1;
  for (size_t i = 0; i < length; ++i) send_byte(static_cast<uint8_t>(text[i]));
  return 0;
}

bool SerialKit::transmitter_idle() {
  flush_transmit();
  if (lost_) return true;  // nothing more will ever leave
  return tx_count_ == 0 && device_->output_pending() == 0;
}

int SerialKit::descriptor() const { return device_->descriptor(); }
