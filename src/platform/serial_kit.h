// The serial kit: a receive ring of 16000 bytes and a transmit ring of 1000 bytes in
// front of one serial device. There is no interrupt handler on Linux, so every call
// first moves what it can between the device and the rings without blocking. The
// transmit ring is the only deep buffer: the device is handed only what the line carries
// soon (LinePace), so a stop that empties the ring acts within a ring of line time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/line_pace.h"
#include "platform/serial_device.h"

class SerialKit {
 public:
  static constexpr size_t kReceiveSize = 16000;
  static constexpr size_t kTransmitSize = 1000;
  // The receive word's flag: nothing was waiting.
  static constexpr uint16_t kNothingReceived = 0x4000;

  explicit SerialKit(std::unique_ptr<SerialDevice> device);
  ~SerialKit();
  SerialKit(const SerialKit&) = delete;
  SerialKit& operator=(const SerialKit&) = delete;
  // The kit made last that still exists (the link's port), or null: a wait for a key
  // alone keeps its transmit ring leaving.
  static SerialKit* newest();

  // Queues one byte; a byte that finds the transmit ring full is dropped.
  void send_byte(uint8_t byte) {
    if (tx_count_ == kTransmitSize && !make_room()) return;
    put_transmit(byte);
  }
  // Queues byte at once when that needs no system call and changes nothing else: room in
  // the transmit ring, fewer than `few` bytes waiting, a line that is neither lost nor
  // stalled, and a receive look that would be skipped anyway. False: nothing was done.
  bool queue_if_quiet(uint8_t byte, size_t few) {
    if (tx_count_ == kTransmitSize || rx_count_ >= few || quiet_reads_ == 0 || lost_ || stalled_)
      return false;
    --quiet_reads_;
    put_transmit(byte);
    return true;
  }
  // The oldest waiting byte in the low 8 bits, or kNothingReceived.
  uint16_t receive() {
    if (rx_count_ == 0) {
      fill_receive(false);
      if (rx_count_ == 0) return kNothingReceived;
    }
    uint8_t byte = rx_[rx_head_];
    rx_head_ = rx_head_ + 1 == kReceiveSize ? 0 : rx_head_ + 1;
    --rx_count_;
    if (byte == kPromptByte) ++prompts_taken_;
    return byte;
  }
  // Takes up to max waiting bytes into out, stopping after the first `stop` byte;
  // returns the count (0 when nothing was waiting).
  size_t receive_run(uint8_t* out, size_t max, uint8_t stop);
  // Queues all of text, or nothing (result -1) when the free space is smaller; 0 on
  // success.
  int block_send(const char* text, size_t length);
  // Free bytes in the transmit ring, after moving what the device takes.
  size_t transmit_free() {
    if (tx_count_ == kTransmitSize) flush_transmit();
    return kTransmitSize - tx_count_;
  }
  // Bytes waiting in the receive ring, after moving what the device has.
  size_t receive_waiting() {
    fill_receive(false);
    return rx_count_;
  }
  // True when the transmit ring is empty and everything handed to the device has left
  // the line: the device's own output queue is empty and the pace's FIFO has run out.
  bool transmitter_idle();
  // Milliseconds until the transmitter may be idle, for a wait that looks again then
  // (at least 1).
  int ms_until_idle();

  // Moves bytes between the device and the rings without blocking.
  void pump();
  // Writes as much of the transmit ring as the line's pace allows and the device takes.
  // A paced line is written in runs: nothing until 16 bytes may go (or all of a shorter
  // ring, so a typed key on an idle line goes at once).
  void flush_transmit();
  // After flush_transmit left bytes in the ring: true when the pace held them back (a wait
  // then wakes at transmit_wait_ms()), false when the device took no more (a wait then
  // polls for room to write).
  bool held_by_pace() const { return held_by_pace_; }
  // Milliseconds until the pace lets the next bytes of the ring go (at least 1).
  int transmit_wait_ms();
  // Bytes written to the device since the kit was made, and of them those that the line
  // has carried by now (the rest wait in the device's queue).
  uint64_t bytes_written() const { return bytes_written_; }
  // The CRs queued since the kit was made: the line ends the monitor answers. And the
  // monitor's prompts ('>') taken from the receive ring, whoever took them.
  uint64_t returns_queued() const { return returns_queued_; }
  uint64_t prompts_taken() const { return prompts_taken_; }
  // The bytes and the prompts that have come from the device since the kit was made,
  // counted as they arrive in the receive ring, before anyone takes them.
  uint64_t bytes_arrived() const { return bytes_arrived_; }
  uint64_t prompts_arrived() const { return prompts_arrived_; }
  static constexpr uint8_t kPromptByte = '>';
  uint64_t bytes_carried();
  // What a wait on this port should poll for.
  int descriptor() const;
  bool has_transmit_bytes() const { return tx_count_ > 0; }
  bool receive_full() const { return rx_count_ == kReceiveSize; }
  // True once the device has reported that it is gone.
  bool device_lost() const { return lost_; }
  void mark_lost() { lost_ = true; }
  // Set when a send gave up because the line took nothing for too long; the operation
  // that was sending stops when it sees it. Cleared by clear_stalled().
  bool stalled() const { return stalled_; }
  void mark_stalled() { stalled_ = true; }
  void clear_stalled() { stalled_ = false; }
  SerialDevice* device() { return device_.get(); }

 private:
  // Writes to the device to free the transmit ring; false when it stays full.
  bool make_room();
  void fill_receive(bool forced) {
    if (!forced && quiet_reads_ > 0) {
      --quiet_reads_;
      return;
    }
    read_device();
  }
  void read_device();
  // Bytes the device may take now; SIZE_MAX for an unpaced device.
  size_t line_room();
  // The device's own count of its queue when it counts the line's, else kNotMeasured.
  int measured_queue();
  // Appends one byte to a transmit ring that has room.
  void put_transmit(uint8_t byte) {
    size_t tail = tx_head_ + tx_count_;
    tx_[tail >= kTransmitSize ? tail - kTransmitSize : tail] = byte;
    ++tx_count_;
    if (byte == '\r') ++returns_queued_;
  }
  std::unique_ptr<SerialDevice> device_;
  uint8_t rx_[kReceiveSize];
  size_t rx_head_ = 0, rx_count_ = 0;
  uint8_t tx_[kTransmitSize];
  size_t tx_head_ = 0, tx_count_ = 0;
  bool lost_ = false;
  bool stalled_ = false;
  bool held_by_pace_ = false;
  LinePace pace_;
  uint64_t bytes_written_ = 0;
  uint64_t returns_queued_ = 0;
  uint64_t prompts_taken_ = 0;
  uint64_t bytes_arrived_ = 0;
  uint64_t prompts_arrived_ = 0;
  // After a read that found nothing, this many further calls skip the read: a busy
  // loop then costs no system call per byte. Every wake-up of a wait reads at once.
  int quiet_reads_ = 0;
};
