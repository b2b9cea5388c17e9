#include "peripherals/sci.h"

#include <algorithm>

namespace evm {

namespace {

constexpr uint8_t kReceiverFlags = Sci::kRdrf | Sci::kIdle | Sci::kOr | Sci::kNf | Sci::kFe;
constexpr uint8_t kTransmitterFlags = Sci::kTdre | Sci::kTc;
constexpr unsigned kPrescalers[] = {1, 3, 4, 13};

// A frame of length bits, first bit in bit 0: the start bit, the data from its LSB, the
// ninth bit when there are 11, the stop bit.
uint16_t frame(uint8_t data, bool ninth, unsigned length) {
  auto bits = static_cast<uint16_t>(data << 1);
  if (length == 11) bits = static_cast<uint16_t>(bits | (ninth ? 1u << 9 : 0));
  return static_cast<uint16_t>(bits | 1u << (length - 1));
}

}  // namespace

uint64_t Sci::bit_cycles(uint8_t baud) {
  return 16ull * kPrescalers[(baud >> 4) & 3] * (1ull << (baud & 7));
}

void Sci::begin(Shifter& shifter, uint16_t bits, unsigned length, uint64_t bit, uint64_t now) {
  shifter.busy = true;
  shifter.bits = bits;
  shifter.length = length;
  shifter.sent = 1;
  shifter.bit = bit;
  shifter.next = now + bit;
}

uint64_t Sci::next_event() const {
  return std::min({tx_.busy ? tx_.next : kNever, rx_.busy ? rx_.next : kNever, idle_at_});
}

void Sci::run_event() {
  const uint64_t at = next_event();
  if (tx_.busy && tx_.next == at) {
    transmit_step();
  } else if (rx_.busy && rx_.next == at) {
    receive_step();
  } else if (idle_at_ == at) {
    idle_at_ = kNever;
    if ((control2_ & kRe) == 0) return;
    if (control2_ & kRwu) {
      // An idle line wakes a receiver that waits for one; it sets no IDLE.
      if ((control1_ & kWake) == 0) control2_ &= ~kRwu;
    } else if (idle_may_set_) {
      status_ |= kIdle;
      idle_may_set_ = false;
    }
  }
}

// The data register's byte moves to the shifter: TDRE is set, the start bit begins.
void Sci::start_transmit(uint64_t now) {
  begin(tx_, frame(transmit_data_, (control1_ & kT8) != 0, frame_bits()), frame_bits(),
        bit_cycles(baud_), now);
  tx_.data = transmit_data_;
  tx_.preamble = false;
  tx_.brk = false;
  transmit_full_ = false;
  status_ |= kTdre;
  tx_level_ = false;
}

bool Sci::transmit_next(uint64_t now, bool after_break) {
  if ((control2_ & kTe) == 0 || stopped_) return false;
  if (control2_ & kSbk) {
    begin(tx_, 0, frame_bits(), bit_cycles(baud_), now);
    tx_.preamble = true;
    tx_.brk = true;
    tx_level_ = false;
    return true;
  }
  if (after_break) {
    begin(tx_, 1, 1, bit_cycles(baud_), now);
    tx_.preamble = true;
    tx_.brk = false;
    tx_level_ = true;
    return true;
  }
  if (!transmit_full_) return false;
  start_transmit(now);
  return true;
}

void Sci::transmit_step() {
  if (tx_.sent < tx_.length) {
    tx_level_ = (tx_.bits >> tx_.sent++) & 1;
    tx_.next += tx_.bit;
    return;
  }
  const uint64_t end = tx_.next;
  tx_.busy = false;
  tx_.next = kNever;
  if (!tx_.preamble && line_ != nullptr) line_->put_byte(tx_.data);
  if (transmit_next(end, tx_.brk)) return;
  status_ |= kTc;
  if ((control2_ & kTe) == 0) tx_drives_ = false;  // PD1 is let go after the character
}

void Sci::line_ready(uint64_t now) {
  if (!rx_.busy) start_receive(now);
}

// The line's next byte, if any, begins its start bit at now. It is taken whether or not the
// receiver is on: the line carries it all the same.
void Sci::start_receive(uint64_t now) {
  if (line_ == nullptr) return;
  const std::optional<uint8_t> byte = line_->take_byte();
  if (!byte) return;
  // The far end sends 8 data bits; a 9-bit receiver reads its stop bit as the ninth.
  begin(rx_, frame(*byte, true, frame_bits()), frame_bits(), bit_cycles(baud_), now);
  rx_.data = *byte;
  rx_.ninth = true;
  rx_level_ = false;
  idle_at_ = kNever;
}

void Sci::receive_step() {
  if (rx_.sent < rx_.length) {
    rx_level_ = (rx_.bits >> rx_.sent++) & 1;
    rx_.next += rx_.bit;
    return;
  }
  const uint64_t end = rx_.next;
  const uint64_t frame_time = rx_.length * rx_.bit;
  rx_.busy = false;
  rx_.next = kNever;
  frame_received();
  start_receive(end);
  if (!rx_.busy) idle_at_ = end + frame_time;
}

void Sci::frame_received() {
  if ((control2_ & kRe) == 0 || stopped_) return;
  const bool nine = (control1_ & kM) != 0;
  if (control2_ & kRwu) {
    // Asleep, only an address mark (the most significant data bit set) wakes the receiver.
    const bool mark = nine ? rx_.ninth : (rx_.data & 0x80) != 0;
    if ((control1_ & kWake) == 0 || !mark) return;
    control2_ &= ~kRwu;
  }
  idle_may_set_ = true;
  if (status_ & kRdrf) {
    status_ |= kOr;  // the new character is lost; SCDR keeps the old one
    return;
  }
  receive_data_ = rx_.data;
  if (nine) r8_ = rx_.ninth;
  status_ |= kRdrf;
}

void Sci::stop() {
  stopped_ = true;
  if (!tx_.busy) return;
  tx_.busy = false;  // the character under way is lost; TDO goes back to idle
  tx_.next = kNever;
  tx_level_ = true;
  if ((control2_ & kTe) == 0) tx_drives_ = false;
}

void Sci::resume(uint64_t now) {
  stopped_ = false;
  if (!tx_.busy) transmit_next(now, false);
}

bool Sci::requests_interrupt() const {
  const uint8_t c = control2_;
  const uint8_t s = status_;
  return ((s & kTdre) && (c & kTie)) || ((s & kTc) && (c & kTcie)) ||
         ((s & (kRdrf | kOr)) && (c & kRie)) || ((s & kIdle) && (c & kIlie));
}

uint8_t Sci::peek(uint8_t address) const {
  switch (address) {
    case kBaud:
      return baud_;
    case kSccr1:
      return static_cast<uint8_t>((r8_ ? kR8 : 0) | control1_);
    case kSccr2:
      return control2_;
    case kScsr:
      return status_;
    case kScdr:
      return receive_data_;
    default:
      return 0;
  }
}

uint8_t Sci::read(uint8_t address, uint64_t) {
  const uint8_t value = peek(address);
  if (address == kScsr) {
    armed_ |= status_;
  } else if (address == kScdr) {
    status_ &= ~(armed_ & kReceiverFlags);
    armed_ &= ~kReceiverFlags;
  }
  return value;
}

void Sci::write(uint8_t address, uint8_t value, uint64_t now) {
  switch (address) {
    case kBaud:
      baud_ = value & 0x37;
      break;
    case kSccr1:
      control1_ = value & (kT8 | kM | kWake);
      break;
    case kSccr2: {
      const bool was_on = (control2_ & kTe) != 0;
      control2_ = value;
      const bool on = (value & kTe) != 0;
      if (on && !was_on) {
        // Turning the transmitter on takes PD1 and sends an idle frame first.
        tx_drives_ = true;
        tx_level_ = true;
        if (!tx_.busy) {
          begin(tx_, 0xFFFF, frame_bits(), bit_cycles(baud_), now);
          tx_.preamble = true;
          tx_.brk = false;
        }
      } else if (!on && was_on && !tx_.busy) {
        tx_drives_ = false;
      } else if (on && !tx_.busy) {
        transmit_next(now, false);  // SBK set while the transmitter is idle
      }
      break;
    }
    case kScdr:
      transmit_data_ = value;
      transmit_full_ = true;
      status_ &= ~(armed_ & kTransmitterFlags);
      armed_ &= ~kTransmitterFlags;
      if ((control2_ & kTe) && !tx_.busy && !stopped_) start_transmit(now);
      break;
    default:
      break;  // SCSR is read-only
  }
}

void Sci::reset() {
  Sci after;
  after.line_ = line_;
  after.baud_ = baud_ & 0x07;
  after.control1_ = control1_;
  after.r8_ = r8_;
  after.receive_data_ = receive_data_;
  after.transmit_data_ = transmit_data_;
  *this = after;
}

}  // namespace evm
