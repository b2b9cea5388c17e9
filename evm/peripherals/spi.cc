/*
 * Plays each SPI byte as a run of timed edges. A write of SPDR as master, or a byte waiting at the
 * far end as slave, goes through start; each run_event then moves one edge on, and finish latches
 * the byte, sets SPIF and hands the outgoing one to the line. SPCR writes, resume and the end of a
 * slave's byte all try line_ready, which starts a waiting byte.
 */
#include "peripherals/spi.h"

namespace evm {

namespace {

constexpr unsigned kByteEdges = 16;

}  // namespace

uint64_t Spi::bit_cycles(uint8_t control) {
  static constexpr uint64_t kDividers[] = {2, 4, 16, 32};
  return kDividers[control & kSpr];
}

uint8_t Spi::peek(uint8_t address) const {
  if (address == kSpcr) return control_;
  if (address == kSpsr) return status_;
  return received_;
}

uint8_t Spi::read(uint8_t address, uint64_t) {
  const uint8_t value = peek(address);
  if (address == kSpsr) armed_ |= status_;
  if (address == kSpdr) {
    // Only flags that an SPSR read saw are cleared: an SPIF set after that read is not in armed_
    // and survives.
    status_ &= static_cast<uint8_t>(~(armed_ & (kSpif | kWcol)));
    armed_ &= static_cast<uint8_t>(~(kSpif | kWcol));
  }
  return value;
}

void Spi::write(uint8_t address, uint8_t value, uint64_t now) {
  if (address == kSpcr) {
    if (armed_ & kModf) status_ &= static_cast<uint8_t>(~kModf);
    armed_ &= static_cast<uint8_t>(~kModf);
    control_ = value & static_cast<uint8_t>(~0x20);
    if ((control_ & kSpe) == 0 && busy_) {
      busy_ = false;  // the SPI let go of its pins: the byte under way is lost
      next_ = kNever;
    }
    // Comes after MODF is cleared, so setting SPE and MSTR again with SS still low raises the
    // fault at once.
    if (master() && outside_ss_low_) mode_fault();
    line_ready(now);  // a slave takes a byte that waited while it was off
    return;
  }
  if (address != kSpdr) return;  // SPSR is read-only
  // Cleared before the busy test, so a WCOL raised by this very write stays set.
  status_ &= static_cast<uint8_t>(~(armed_ & (kSpif | kWcol)));
  armed_ &= static_cast<uint8_t>(~(kSpif | kWcol));
  if (busy_) {
    status_ |= kWcol;
    return;
  }
  shift_ = value;
  if (!master()) return;
  const uint8_t in = line_ != nullptr ? line_->take_byte().value_or(0xFF) : 0xFF;
  start(value, in, bit_cycles(control_) / 2, now);
}

void Spi::start(uint8_t mosi, uint8_t miso, uint64_t half, uint64_t now) {
  busy_ = true;
  mosi_byte_ = mosi;
  miso_byte_ = miso;
  edges_ = 0;
  half_ = half;
  // With CPHA 0 the first bit is on the lines before the first edge.
  bit_ = (control_ & kCpha) ? -1 : 7;
  next_ = now + half_;
}

void Spi::run_event() {
  const uint64_t at = next_;
  ++edges_;
  if (edges_ > kByteEdges) {  // a slave's SS goes high again
    busy_ = false;
    next_ = kNever;
    line_ready(at);
    return;
  }
  const bool leading = edges_ % 2 == 1;
  // CPHA 0 shifts at edges 2 to 14, seven steps from bit 7 to bit 0; edge 16 is left out or bit_
  // would fall to -1. CPHA 1 shifts at the odd edges: edge 1 puts bit 7 out, edges 3 to 15 the
  // rest.
  const bool shifts = (control_ & kCpha) ? leading : !leading && edges_ < kByteEdges;
  if (shifts) --bit_;
  if ((control_ & kCpha) && edges_ == 1) bit_ = 7;
  // Set before finish, which overrides it with kNever for a master; a slave keeps it as the time
  // of edge 17.
  next_ = at + half_;
  if (edges_ == kByteEdges) finish();
}

void Spi::finish() {
  const bool was_master = master();
  received_ = was_master ? miso_byte_ : mosi_byte_;
  status_ |= kSpif;
  mosi_level_ = (mosi_byte_ & 1) != 0;
  miso_level_ = (miso_byte_ & 1) != 0;
  if (line_ != nullptr) line_->put_byte(was_master ? mosi_byte_ : miso_byte_);
  if (!was_master) {
    shift_ = received_;  // the shift register keeps the byte shifted in
    return;              // SS goes high half a clock on
  }
  busy_ = false;
  next_ = kNever;
}

void Spi::line_ready(uint64_t now) {
  if (!slave() || busy_ || stopped_ || line_ == nullptr) return;
  const std::optional<uint8_t> byte = line_->take_byte();
  if (byte) start(*byte, shift_, kSlaveBitCycles / 2, now);
}

void Spi::outside_ss(bool low) {
  outside_ss_low_ = low;
  if (low && master()) mode_fault();
}

void Spi::mode_fault() {
  status_ |= kModf;
  control_ &= static_cast<uint8_t>(~(kSpe | kMstr));
  busy_ = false;
  next_ = kNever;
}

void Spi::stop(uint64_t now) {
  if (stopped_) return;
  stopped_ = true;
  stopped_at_ = now;
}

void Spi::resume(uint64_t now) {
  if (!stopped_) return;
  stopped_ = false;
  // The pending edge moves by the time spent stopped: due at 110, stopped at 100 and resumed at
  // 500, it comes at 510.
  if (next_ != kNever) next_ += now - stopped_at_;
  line_ready(now);
}

void Spi::reset() {
  Spi after;
  after.line_ = line_;
  after.control_ = static_cast<uint8_t>(kCpha | (control_ & kSpr));
  after.received_ = received_;
  // The level comes from outside the part, so a reset does not change it.
  after.outside_ss_low_ = outside_ss_low_;
  *this = after;
}

uint8_t Spi::driven() const {
  // The far slave drives MISO (high before its first byte, then its last bit held).
  if (master()) return kMiso | kMosi | kSck;
  if (slave()) return kMiso | kMosi | kSck | kSs;
  return 0;
}

uint8_t Spi::levels() const {
  const bool idle_high = (control_ & kCpol) != 0;
  // An odd count of edges leaves SCK off its idle level: with CPOL 0 it is high after edge 1 and
  // low after edge 2.
  const bool away = busy_ && edges_ < kByteEdges && edges_ % 2 == 1;
  const bool sck = away ? !idle_high : idle_high;
  uint8_t levels = sck ? kSck : 0;
  // With CPHA 1 bit_ is -1 until the first edge, and the lines still hold the last byte's final
  // bit.
  const bool on = busy_ && bit_ >= 0;
  const bool mosi = on ? (mosi_byte_ >> bit_) & 1 : mosi_level_;
  const bool miso = on ? (miso_byte_ >> bit_) & 1 : miso_level_;
  if (mosi) levels |= kMosi;
  if (miso) levels |= kMiso;
  if (!(slave() && busy_)) levels |= kSs;
  return levels;
}

}  // namespace evm
