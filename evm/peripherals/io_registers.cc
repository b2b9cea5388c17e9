/*
 * Runs the registers by events: sync() plays what is due, one event at a time, and changed() then
 * derives the interrupt request, the next event, attention_ and the pin levels from the devices.
 * CPU accesses call sync() first, so a register shows its state at the current cycle, and call
 * changed() after anything that may alter a device. A reset sits in reset_ from the moment it is
 * raised until take_reset() hands it over.
 */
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

bool spi_register(uint8_t address) { return address >= Spi::kSpcr && address <= Spi::kSpdr; }

bool cop_register(uint8_t address) { return address == Cop::kCoprst || address == Cop::kCopcr; }

bool sci_register(uint8_t address) { return address >= Sci::kBaud && address <= Sci::kScdr; }

bool timer_register(uint8_t address) { return address >= kTimerFirst && address <= kTimerLast; }

}  // namespace

IoRegisters::IoRegisters(const uint64_t& clock, const IoOptions& options) : clock_(clock) {
  ports_[kPortD].has_direction = false;
  ports_[kPortD].present = 0xBF;  // PD6 is not bonded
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
  const PinLevels spi_pins = PinLevels{spi_.driven()} << pin::kPortD;
  // The shift binds tighter than &, so the SPI's levels move up to port D first and are then
  // masked to the pins it drives; the other pins keep the port's level.
  levels = (levels & ~spi_pins) | (PinLevels{spi_.levels()} << pin::kPortD & spi_pins);
  if (!sci_.rdi()) levels &= ~kRdi;
  if (sci_.drives_tdo()) levels = sci_.tdo() ? levels | kTdo : levels & ~kTdo;
  levels |= PinLevels{irq_pin_high_} << pin::kIrq;
  levels |= PinLevels{tcap_high_} << pin::kTcap;
  levels |= PinLevels{timer_.tcmp()} << pin::kTcmp;
  return levels;
}

void IoRegisters::changed(uint64_t now) {
  // The IRQ line is updated first because requested_ below reads its latch.
  irq_.update(irq_pin_high_, ports_[kPortB].pins());
  spi_.outside_ss((ports_[kPortD].outside & Spi::kSs) == 0);
  requested_ = irq_.requests_interrupt() || timer_.requests_interrupt() ||
               sci_.requests_interrupt() || spi_.requests_interrupt();
  const uint64_t stimulus =
      next_stimulus_ < stimulus_.size() ? stimulus_[next_stimulus_].cycle : kNever;
  next_event_ = std::min(
      {timer_.next_event(), sci_.next_event(), spi_.next_event(), cop_.next_event(), stimulus});
  if (reset_ == ResetCause::kNone && cop_.cause() != ResetCause::kNone) {
    // reset_ is set before reset_registers(), which passes it to the COP to decide COPF. A reset
    // already pending is not replaced here.
    reset_ = cop_.cause();
    reset_registers(now);
  }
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
    reset_registers(event.cycle);
  } else if (event.pin == pin::kIrq) {
    irq_pin_high_ = event.high;
  } else if (event.pin == pin::kTcap) {
    tcap_high_ = event.high;
    timer_.tcap_changed(event.high, event.cycle);
  } else if (event.pin < pin::kIrq) {
    // Pin 11 is port 1, bit 3 (PB3), mask $08. The level is stored even while the pin is an
    // output, and shows once its direction bit is cleared.
    ParallelPort& port = ports_[event.pin / 8];
    const auto bit = static_cast<uint8_t>(1u << (event.pin % 8));
    port.outside = static_cast<uint8_t>(event.high ? port.outside | bit : port.outside & ~bit);
  }
}

void IoRegisters::sync(uint64_t now) {
  // Each pass runs one event, and changed() finds the next. Events due at the same cycle run in
  // the order stimulus, timer, COP, SPI, SCI: a pin change and a timer event both at 500 take two
  // passes with at = 500.
  while (next_event_ <= now) {
    const uint64_t at = next_event_;
    if (next_stimulus_ < stimulus_.size() && stimulus_[next_stimulus_].cycle == at) {
      run_stimulus(stimulus_[next_stimulus_++]);
    } else if (timer_.next_event() == at) {
      timer_.run_event();
    } else if (cop_.next_event() == at) {
      cop_.run_event();
    } else if (spi_.next_event() == at) {
      spi_.run_event();
    } else {
      sci_.run_event();
    }
    // The event's own cycle is passed, not now, so the watcher gets the time at which the pins
    // changed.
    changed(at);
  }
}

void IoRegisters::sci_line_ready() {
  sync(clock_);
  sci_.line_ready(clock_);
  changed(clock_);
}

void IoRegisters::spi_line_ready() {
  sync(clock_);
  spi_.line_ready(clock_);
  changed(clock_);
}

void IoRegisters::irq_taken() {
  irq_.taken();
  changed(clock_);
}

void IoRegisters::stop_clocks(uint64_t now) {
  timer_.stop(now);
  sci_.stop();
  spi_.stop(now);
  cop_.stop(now);
  changed(now);
}

void IoRegisters::start_clocks(uint64_t now) {
  timer_.resume(now);
  sci_.resume(now);
  spi_.resume(now);
  cop_.resume(now);
  changed(now);
}

// The registers as the data sheet gives them after a reset: the direction registers $00
// (every pin an input; the latches keep their bytes), the timer's counter $FFFC with its
// enables and OLVL cleared, the SCI's control and status at their reset values, SPCR $04
// with SPR kept, SPSR $00, the COP's control cleared, and the IRQ latch cleared.
void IoRegisters::reset(uint64_t now) {
  // Due events run first, since one of them may itself raise a reset; take_reset() then drops the
  // cause, after the COP has used it.
  sync(now);
  reset_registers(now);
  take_reset();
}

ResetCause IoRegisters::take_reset() {
  const ResetCause cause = reset_;
  reset_ = ResetCause::kNone;
  // A pending reset holds attention_ at 0; with reset_ cleared, this call lets it go back to the
  // next event if nothing else holds it.
  changed(clock_);
  return cause;
}

void IoRegisters::reset_registers(uint64_t now) {
  for (ParallelPort& port : ports_) port.direction = 0;
  timer_.reset(now);
  sci_.reset();
  cop_.reset(reset_, now);
  irq_.taken();
  spi_.reset();
}

uint8_t IoRegisters::read(uint8_t address) {
  sync(clock_);
  // Reading a port, a direction register or an unused address changes nothing, so peek() is
  // enough. A device register can change when read, as COPCR clears COPF, and so needs changed()
  // afterwards.
  if (!timer_register(address) && !sci_register(address) && !cop_register(address) &&
      !spi_register(address)) {
    return peek(address);
  }
  const uint8_t value = timer_register(address) ? timer_.read(address, clock_)
                        : sci_register(address) ? sci_.read(address, clock_)
                        : cop_register(address) ? cop_.read(address, clock_)
                                                : spi_.read(address, clock_);
  changed(clock_);
  return value;
}

uint8_t IoRegisters::peek(uint8_t address) const {
  if (address < kPortD) return ports_[address].read();
  // Port D comes from pins() because the SCI and the SPI may hold some of its pins, which
  // ports_[kPortD] alone does not show. The cast drops IRQ, TCAP and TCMP, which lie above port D
  // in the word.
  if (address == kPortD) return static_cast<uint8_t>(pins() >> pin::kPortD);
  if (address >= kDdrA && address <= kDdrC) return ports_[address - kDdrA].direction;
  if (timer_register(address)) return timer_.peek(address, clock_);
  if (sci_register(address)) return sci_.peek(address);
  if (cop_register(address)) return cop_.peek(address);
  if (spi_register(address)) return spi_.peek(address);
  return 0;
}

void IoRegisters::write(uint8_t address, uint8_t value) {
  sync(clock_);
  if (address <= kPortD) {
    // Port D is in this range but ignores the byte, as its has_direction is false.
    ports_[address].write(value);
  } else if (address >= kDdrA && address <= kDdrC) {
    ports_[address - kDdrA].direction = value;
  } else if (timer_register(address)) {
    timer_.write(address, value, clock_);
  } else if (sci_register(address)) {
    sci_.write(address, value, clock_);
  } else if (cop_register(address)) {
    cop_.write(address, value, clock_);
  } else if (spi_register(address)) {
    spi_.write(address, value, clock_);
  }
  changed(clock_);
}

}  // namespace evm
