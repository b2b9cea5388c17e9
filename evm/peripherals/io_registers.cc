#include "peripherals/io_registers.h"

#include <algorithm>

namespace evm {

namespace {

constexpr uint8_t kPortB = 1;
constexpr uint8_t kPortD = 3;
constexpr uint8_t kDdrA = 0x04;
constexpr uint8_t kDdrC = 0x06;
constexpr uint8_t kTimerFirst = 0x12;
constexpr uint8_t kTimerLast = 0x1B;
constexpr PinLevels kRdi = PinLevels{1} << pin::kPortD;
constexpr PinLevels kTdo = PinLevels{1} << (pin::kPortD + 1);

// The SPI registers ($0A-$0C), kept as bytes.
bool plain(uint8_t address) { return address >= 0x0A && address <= 0x0C; }

bool cop_register(uint8_t address) { return address == Cop::kCoprst || address == Cop::kCopcr; }

bool sci_register(uint8_t address) { return address >= Sci::kBaud && address <= Sci::kScdr; }

bool timer_register(uint8_t address) { return address >= kTimerFirst && address <= kTimerLast; }

}  // namespace

IoRegisters::IoRegisters(const uint64_t& clock, const IoOptions& options) : clock_(clock) {
  ports_[kPortD].has_direction = false;
  ports_[kPortD].present = 0xBF;  // PD6 is not bonded
  plain_[0x0A] = 0x04;            // SPCR: CPHA set
  irq_.configure(options.irq_level, options.port_b_interrupts);
  cop_.configure(options.fixed_cop, options.clock_hz);
  reported_ = pins();
  changed(clock_);
}

PinLevels IoRegisters::pins() const {
  PinLevels levels = 0;
  for (unsigned port = 0; port < ports_.size(); ++port) {
    levels |= PinLevels{ports_[port].pins()} << (8 * port);
  }
  // RDI is the line's level and the stimulus's together; TDO the transmitter's while it has
  // the pin.
  if (!sci_.rdi()) levels &= ~kRdi;
  if (sci_.drives_tdo()) levels = sci_.tdo() ? levels | kTdo : levels & ~kTdo;
  levels |= PinLevels{irq_pin_high_} << pin::kIrq;
  levels |= PinLevels{tcap_high_} << pin::kTcap;
  levels |= PinLevels{timer_.tcmp()} << pin::kTcmp;
  return levels;
}

void IoRegisters::changed(uint64_t now) {
  irq_.update(irq_pin_high_, ports_[kPortB].pins());
  requested_ =
      irq_.requests_interrupt() || timer_.requests_interrupt() || sci_.requests_interrupt();
  const uint64_t stimulus =
      next_stimulus_ < stimulus_.size() ? stimulus_[next_stimulus_].cycle : kNever;
  next_event_ = std::min({timer_.next_event(), sci_.next_event(), cop_.next_event(), stimulus});
  if (reset_ == ResetCause::kNone) reset_ = cop_.cause();
  update_attention();
  const PinLevels levels = pins();
  if (levels != reported_ && watcher_ != nullptr) watcher_->pins_changed(now, levels);
  reported_ = levels;
}

void IoRegisters::set_stimulus(std::vector<StimulusEvent> events) {
  stimulus_ = std::move(events);
  next_stimulus_ = 0;
  changed(clock_);
}

void IoRegisters::run_stimulus(const StimulusEvent& event) {
  if (event.pin == pin::kReset) {
    reset_ = ResetCause::kPin;
  } else if (event.pin == pin::kIrq) {
    irq_pin_high_ = event.high;
  } else if (event.pin == pin::kTcap) {
    tcap_high_ = event.high;
    timer_.tcap_changed(event.high, event.cycle);
  } else if (event.pin < pin::kIrq) {
    ParallelPort& port = ports_[event.pin / 8];
    const auto bit = static_cast<uint8_t>(1u << (event.pin % 8));
    port.outside = static_cast<uint8_t>(event.high ? port.outside | bit : port.outside & ~bit);
  }
}

void IoRegisters::sync(uint64_t now) {
  while (next_event_ <= now) {
    const uint64_t at = next_event_;
    if (next_stimulus_ < stimulus_.size() && stimulus_[next_stimulus_].cycle == at) {
      run_stimulus(stimulus_[next_stimulus_++]);
    } else if (timer_.next_event() == at) {
      timer_.run_event();
    } else if (cop_.next_event() == at) {
      cop_.run_event();
    } else {
      sci_.run_event();
    }
    changed(at);
  }
}

void IoRegisters::sci_line_ready() {
  sync(clock_);
  sci_.line_ready(clock_);
  changed(clock_);
}

void IoRegisters::irq_taken() {
  irq_.taken();
  changed(clock_);
}

void IoRegisters::stop_clocks(uint64_t now) {
  timer_.stop(now);
  sci_.stop();
  cop_.stop(now);
  changed(now);
}

void IoRegisters::start_clocks(uint64_t now) {
  timer_.resume(now);
  sci_.resume(now);
  cop_.resume(now);
  changed(now);
}

// The registers as the data sheet gives them after a reset: the direction registers $00
// (every pin an input; the latches keep their bytes), the timer's counter $FFFC with its
// enables and OLVL cleared, the SCI's control and status at their reset values, SPCR $04
// with SPR kept, SPSR $00, the COP's control cleared, and the IRQ latch cleared.
void IoRegisters::reset(uint64_t now) {
  sync(now);
  for (ParallelPort& port : ports_) port.direction = 0;
  timer_.reset(now);
  sci_.reset();
  cop_.reset(reset_, now);
  irq_.taken();
  plain_[0x0A] = static_cast<uint8_t>(0x04 | (plain_[0x0A] & 0x03));
  plain_[0x0B] = 0;
  reset_ = ResetCause::kNone;
  changed(now);
}

uint8_t IoRegisters::read(uint8_t address) {
  sync(clock_);
  if (cop_register(address)) return cop_.read(address, clock_);
  if (!timer_register(address) && !sci_register(address)) return peek(address);
  const uint8_t value =
      timer_register(address) ? timer_.read(address, clock_) : sci_.read(address, clock_);
  changed(clock_);
  return value;
}

uint8_t IoRegisters::peek(uint8_t address) const {
  if (address < kPortD) return ports_[address].read();
  if (address == kPortD) return static_cast<uint8_t>(pins() >> pin::kPortD);
  if (address >= kDdrA && address <= kDdrC) return ports_[address - kDdrA].direction;
  if (timer_register(address)) return timer_.peek(address, clock_);
  if (sci_register(address)) return sci_.peek(address);
  if (cop_register(address)) return cop_.peek(address);
  if (plain(address)) return plain_[address];
  return 0;
}

void IoRegisters::write(uint8_t address, uint8_t value) {
  sync(clock_);
  if (address <= kPortD) {
    ports_[address].write(value);
  } else if (address >= kDdrA && address <= kDdrC) {
    ports_[address - kDdrA].direction = value;
  } else if (timer_register(address)) {
    timer_.write(address, value, clock_);
  } else if (sci_register(address)) {
    sci_.write(address, value, clock_);
  } else if (cop_register(address)) {
    cop_.write(address, value, clock_);
  } else if (plain(address)) {
    plain_[address] = value;
  }
  changed(clock_);
}

}  // namespace evm
