#include "peripherals/timer.h"

namespace evm {

namespace {

constexpr uint64_t kCountRange = 0x10000;

uint8_t high_byte(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t low_byte(uint16_t value) { return static_cast<uint8_t>(value); }

}  // namespace

// The first step after the ones done whose count is value.
uint64_t Timer::next_step_with_count(uint16_t value) const {
  const uint64_t first = steps_done_ + 1;
  const uint64_t wanted = static_cast<uint16_t>(value - kResetCount);
  return first + (wanted - first % kCountRange + kCountRange) % kCountRange;
}

uint64_t Timer::next_event() const {
  if (stopped_) return kNever;
  uint64_t step = next_step_with_count(0x0000);
  if (!compare_held_) {
    const uint64_t match = next_step_with_count(compare_);
    if (match < step) step = match;
  }
  return origin_ + step * kPrescale;
}

void Timer::run_event() {
  steps_done_ = next_event() - origin_;
  steps_done_ /= kPrescale;
  const auto count = static_cast<uint16_t>(kResetCount + steps_done_);
  if (count == 0x0000) status_ |= kTof;
  if (!compare_held_ && count == compare_) {
    status_ |= kOcf;
    tcmp_ = (control_ & kOlvl) != 0;
  }
}

void Timer::capture(uint16_t value) {
  status_ |= kIcf;
  if (!capture_held_) capture_ = value;
}

// The capture is the count at the edge plus one: the pin passes a synchroniser first.
void Timer::tcap_changed(bool high, uint64_t now) {
  seen(now);
  const bool edge = high != tcap_ && high == ((control_ & kIedg) != 0);
  tcap_ = high;
  if (!edge) return;
  const auto value = static_cast<uint16_t>(count(now) + 1);
  if (!stopped_) {
    capture(value);
  } else if (!stop_edge_) {
    stop_edge_ = true;
    stop_edge_capture_ = value;
  }
}

void Timer::stop(uint64_t now) {
  if (stopped_) return;
  seen(now);
  stopped_ = true;
  stopped_at_ = now;
}

void Timer::resume(uint64_t now) {
  if (!stopped_) return;
  origin_ += now - stopped_at_;
  stopped_ = false;
  if (stop_edge_) capture(stop_edge_capture_);
  stop_edge_ = false;
}

void Timer::clear_armed(uint8_t flag) {
  if (armed_ & flag) status_ &= static_cast<uint8_t>(~flag);
  armed_ &= static_cast<uint8_t>(~flag);
}

void Timer::reset(uint64_t now) {
  Timer after;
  after.origin_ = now;
  after.control_ = control_ & kIedg;
  after.status_ = status_;
  after.capture_ = capture_;
  after.compare_ = compare_;
  after.tcap_ = tcap_;
  *this = after;
}

uint8_t Timer::counter_low(uint64_t now, bool take_buffer) {
  const uint8_t value = low_buffered_ ? low_buffer_ : low_byte(count(now));
  if (take_buffer) low_buffered_ = false;
  return value;
}

uint8_t Timer::read(uint8_t address, uint64_t now) {
  seen(now);
  const uint8_t value = peek(address, now);
  switch (address) {
    case kTsr:
      armed_ |= status_;
      break;
    case kIcrh:
      capture_held_ = true;
      break;
    case kIcrl:
      capture_held_ = false;
      if (armed_ & kIcf) status_ &= ~kIcf;
      armed_ &= ~kIcf;
      break;
    case kTrh:
    case kAtrh:
      if (!low_buffered_) low_buffer_ = low_byte(count(now));
      low_buffered_ = true;
      break;
    case kTrl:
      counter_low(now, true);
      if (armed_ & kTof) status_ &= ~kTof;
      armed_ &= ~kTof;
      break;
    case kAtrl:
      counter_low(now, true);  // the alternate counter never clears TOF
      break;
    case kOcrl:
      clear_armed(kOcf);  // any access to OCRL ends OCF's sequence, a read as a write
      break;
    default:
      break;
  }
  return value;
}

uint8_t Timer::peek(uint8_t address, uint64_t now) const {
  switch (address) {
    case kTcr:
      return control_;
    case kTsr:
      return status_;
    case kIcrh:
      return high_byte(capture_);
    case kIcrl:
      return low_byte(capture_);
    case kOcrh:
      return high_byte(compare_);
    case kOcrl:
      return low_byte(compare_);
    case kTrh:
    case kAtrh:
      return high_byte(count(now));
    case kTrl:
    case kAtrl:
      return low_buffered_ ? low_buffer_ : low_byte(count(now));
    default:
      return 0;
  }
}

void Timer::write(uint8_t address, uint8_t value, uint64_t now) {
  seen(now);
  switch (address) {
    case kTcr:
      control_ = value & (kIcie | kOcie | kToie | kIedg | kOlvl);
      break;
    case kTsr:
      armed_ |= status_;  // a write is an access too
      break;
    case kOcrh:
      compare_ = static_cast<uint16_t>(value << 8 | low_byte(compare_));
      compare_held_ = true;
      break;
    case kOcrl:
      compare_ = static_cast<uint16_t>((compare_ & 0xFF00) | value);
      compare_held_ = false;
      clear_armed(kOcf);
      break;
    default:
      break;  // ICR and the counters are read-only
  }
}

}  // namespace evm
