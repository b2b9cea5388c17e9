/*
 * Models the watchdogs by a start time instead of a ticking counter. next_event() adds the
 * time-out to serviced_at_, and a service, a resume after STOP or a reset moves that start. A
 * time-out or clock fault is recorded in cause_, which holds next_event() at kNever until reset()
 * clears it.
 */
#include "peripherals/cop.h"

#include <algorithm>

namespace evm {

uint8_t Cop::peek(uint8_t address) const {
  if (address != kCopcr) return 0;  // COPRST is write-only
  return static_cast<uint8_t>((copf_ ? kCopf : 0) | control_);
}

uint8_t Cop::read(uint8_t address, uint64_t) {
  const uint8_t value = peek(address);
  if (address == kCopcr) copf_ = false;
  return value;
}

void Cop::write(uint8_t address, uint8_t value, uint64_t now) {
  if (address == kCoprst) {
    if (value == 0xAA && armed_) serviced_at_ = now;
    // The $AA that services also disarms, so a second $AA does nothing without a new $55.
    armed_ = value == 0x55;
    return;
  }
  const auto kept = static_cast<uint8_t>(control_ & kPcope);  // PCOPE stays until reset
  control_ = static_cast<uint8_t>((value & (kCme | kPcope | kCm)) | kept);
  check_clock();
}

void Cop::check_clock() {
  if ((control_ & kCme) != 0 && clock_hz_ != 0 && clock_hz_ < kSlowestClock) {
    cause_ = ResetCause::kClockMonitor;
  }
}

uint64_t Cop::next_event() const {
  if (stopped_ || cause_ != ResetCause::kNone) return kNever;
  uint64_t at = kNever;
  if ((control_ & kPcope) != 0) at = serviced_at_ + time_out(control_);
  if (fixed_) at = std::min(at, serviced_at_ + kFixedCycles);
  return at;
}

void Cop::stop(uint64_t now) {
  if (stopped_) return;
  stopped_ = true;
  stopped_at_ = now;
  if ((control_ & kCme) != 0) cause_ = ResetCause::kClockMonitor;
}

void Cop::resume(uint64_t now) {
  if (!stopped_) return;
  stopped_ = false;
  // Moving the start by the stopped span holds the count: serviced at 100, stopped at 1100 and
  // resumed at 5100 gives 4100, still 1000 cycles used.
  serviced_at_ += now - stopped_at_;
}

void Cop::reset(ResetCause cause, uint64_t now) {
  copf_ = cause == ResetCause::kCop;
  control_ = 0;
  armed_ = false;
  serviced_at_ = now;
  stopped_ = false;
  cause_ = ResetCause::kNone;
}

}  // namespace evm
