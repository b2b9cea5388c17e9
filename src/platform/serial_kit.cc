#include "platform/serial_kit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/seams.h"

namespace {
constexpr int kQuietReadSkips = 1024;
// A wait held by the pace wakes when this many bytes may go (or the rest of the ring), so
// the line never runs dry and a wake-up moves more than one byte.
constexpr size_t kWakeBytes = LinePace::kFifoBytes / 2;
// How often a wait looks again while only a network server's count is left to fall.
constexpr int kNetworkIdleLookMs = 10;

int64_t now_ms() { return seams().clock->now_ms(); }
}  // namespace

namespace {
// Set by each kit made, cleared when that kit goes; no other state.
SerialKit* newest_kit = nullptr;
}  // namespace

SerialKit::SerialKit(std::unique_ptr<SerialDevice> device) : device_(std::move(device)) {
  newest_kit = this;
}

SerialKit::~SerialKit() {
  if (newest_kit == this) newest_kit = nullptr;
}

SerialKit* SerialKit::newest() { return newest_kit; }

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
    bytes_arrived_ += static_cast<uint64_t>(n);
    prompts_arrived_ += static_cast<uint64_t>(std::count(rx_ + tail, rx_ + tail + n, kPromptByte));
    if (static_cast<size_t>(n) < room) {
      // The device gave less than there was room for, so it has nothing more now; the
      // next look is left to the wake-up of a wait instead of a read that finds nothing.
      quiet_reads_ = kQuietReadSkips;
      return;
    }
  }
}

int SerialKit::measured_queue() {
  if (device_->output_queue() != OutputQueue::kLine) return LinePace::kNotMeasured;
  return device_->output_pending();
}

size_t SerialKit::line_room() {
  if (device_->output_queue() == OutputQueue::kInstant) return SIZE_MAX;
  // The ring goes out in runs: the device's own count, a system call that can only make
  // the room smaller than the books' own, is looked at only once the books let a run go,
  // and a run the device cannot take yet waits whole. A line that carries a byte a
  // millisecond then costs one look and one write per run, not per byte; the first
  // bytes on an idle line still go at once.
  int64_t now = now_ms();
  size_t run = std::min(tx_count_, kWakeBytes);
  if (pace_.room(now, LinePace::kNotMeasured) < run) return 0;
  size_t room = pace_.room(now, measured_queue());
  return room < run ? 0 : room;
}

void SerialKit::flush_transmit() {
  held_by_pace_ = false;
  if (tx_count_ == 0 || lost_) return;
  // The room is looked at once: the device's own count may not show at once what it took.
  size_t room = line_room();
  while (tx_count_ > 0 && !lost_) {
    if (room == 0) {
      held_by_pace_ = true;
      return;
    }
    size_t run = std::min({tx_count_, kTransmitSize - tx_head_, room});
    int n = device_->write_some(tx_ + tx_head_, run);
    if (n < 0) {
      lost_ = true;
      return;
    }
    if (n == 0) return;
    size_t taken = static_cast<size_t>(n);
    if (room != SIZE_MAX) {
      pace_.took(taken, now_ms());
      room -= taken;
    }
    bytes_written_ += taken;
    tx_head_ = (tx_head_ + taken) % kTransmitSize;
    tx_count_ -= taken;
  }
}

uint64_t SerialKit::bytes_carried() {
  if (device_->output_queue() == OutputQueue::kInstant) return bytes_written_;
  size_t queued = LinePace::kFifoBytes - pace_.room(now_ms(), measured_queue());
  return bytes_written_ - std::min<uint64_t>(bytes_written_, queued);
}

int SerialKit::transmit_wait_ms() {
  size_t wanted = std::min(tx_count_, kWakeBytes);
  if (wanted == 0 || device_->output_queue() == OutputQueue::kInstant) return 1;
  // The books alone while they hold the bytes back; the device's count only once they
  // would let them go (it can only make the wait longer).
  int64_t now = now_ms();
  int booked = pace_.ms_until_room(wanted, now, LinePace::kNotMeasured);
  if (booked > 0) return booked;
  return std::max(1, pace_.ms_until_room(wanted, now, measured_queue()));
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
    prompts_taken_ += static_cast<uint64_t>(std::count(from, from + span, kPromptByte));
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
  if (tx_count_ > 0 || device_->output_pending() != 0) return false;
  return device_->output_queue() == OutputQueue::kInstant ||
         pace_.ms_until_empty(now_ms(), LinePace::kNotMeasured) == 0;
}

int SerialKit::ms_until_idle() {
  if (tx_count_ > 0) return transmit_wait_ms();
  if (device_->output_queue() == OutputQueue::kNetwork && device_->output_pending() > 0)
    return kNetworkIdleLookMs;
  if (device_->output_queue() == OutputQueue::kInstant) return 1;
  return std::max(1, pace_.ms_until_empty(now_ms(), measured_queue()));
}

int SerialKit::descriptor() const { return device_->descriptor(); }
