// The C8's registers at $0000-$001F: ports A-C with their direction registers, input-only
// port D, the SCI (which takes PD0 and PD1), the SPI (PD2-PD5 while it is on), the timer,
// the IRQ line, the COP watchdogs and the clock monitor; the unused addresses ($07-$09, $1C, $1F)
// read 0 and ignore writes. A reset (the RESET pin of the stimulus, a COP time-out, the clock
// monitor) is asked for until reset() is called. It also keeps the board's inputs moving: the
// stimulus, and the watcher told of each change of the pins.
//
// Time is the CPU's cycle count (clock): an access by an instruction happens at the cycle
// the instruction ends, after every event up to then has run.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/bus.h"
#include "peripherals/cop.h"
#include "peripherals/irq_line.h"
#include "peripherals/parallel_port.h"
#include "peripherals/pins.h"
#include "peripherals/sci.h"
#include "peripherals/spi.h"
#include "peripherals/stimulus.h"
#include "peripherals/timer.h"

namespace evm {

struct IoOptions {
  bool irq_level = false;         // the IRQ line is edge-and-level sensitive, not edge only
  uint8_t port_b_interrupts = 0;  // port B pins that interrupt with IRQ (bit n for PBn)
  bool fixed_cop = false;         // the non-programmable COP's mask option is on
  unsigned clock_hz = 0;          // the bus clock, for the clock monitor (0: never too slow)
};

class IoRegisters : public IoSpace {
 public:
  static constexpr uint64_t kNever = UINT64_MAX;

  IoRegisters(const uint64_t& clock, const IoOptions& options);

  uint8_t read(uint8_t address) override;
  void write(uint8_t address, uint8_t value) override;
  uint8_t peek(uint8_t address) const override;

  // The pin changes to play, in time order (as parse_stimulus gives them).
  void set_stimulus(std::vector<StimulusEvent> events);
  // Connects the far end of the SCI's line; nullptr for none.
  void connect_sci(SciLine* line) { sci_.connect(line); }
  // The far end of the SCI's line may have a byte for the receiver.
  void sci_line_ready();
  // The same for the SPI's line: a byte from it is a master's transfer to the slave.
  void connect_spi(SciLine* line) { spi_.connect(line); }
  void spi_line_ready();
  // Tells watcher of every change of the pins from now on; nullptr for none.
  void watch(PinWatcher* watcher) { watcher_ = watcher; }

  // The board cycle of the next event (a timer step that matters, a stimulus change).
  uint64_t next_event() const { return next_event_; }
  // The first board cycle from which the part must look at its registers between
  // instructions: the next event, or at once while an interrupt is requested or held is.
  const uint64_t& attention() const { return attention_; }
  // The part sleeps (held) or is awake: a sleeping part looks after every step.
  void hold_attention(bool held) {
    held_ = held;
    update_attention();
  }
  // The part looks after every step from now on (it checks its memory map).
  void always_attend(bool always) {
    always_ = always;
    update_attention();
  }
  // Runs every event up to now.
  void sync(uint64_t now);

  // An interrupt is requested: the IRQ line, or the timer or the SCI with their enables.
  bool requests_interrupt() const { return requested_; }
  bool irq_requested() const { return irq_.requests_interrupt(); }
  bool timer_requested() const { return timer_.requests_interrupt(); }
  bool sci_requested() const { return sci_.requests_interrupt(); }
  // The CPU takes the IRQ vector: the latch is cleared.
  void irq_taken();
  // True while the IRQ line is low (for BIL and BIH).
  const bool& irq_line_low() const { return irq_.low(); }

  // STOP stops the clocks of the timer and the SCI at now; start_clocks starts them again.
  void stop_clocks(uint64_t now);
  void start_clocks(uint64_t now);

  // Every pin's level now.
  PinLevels pins() const;

  // The reset that came (kNone for none). The registers are reset at the moment it comes
  // (a COP time-out, the stimulus's pulse): the CPU takes it at its next instruction.
  ResetCause reset_cause() const { return reset_; }
  // The CPU takes the reset: its cause, which is then forgotten.
  ResetCause take_reset();
  // The part resets at now: every register as after a reset (COPF from the cause).
  void reset(uint64_t now);

 private:
  void run_stimulus(const StimulusEvent& event);
  // Every register as after a reset at now, by reset_.
  void reset_registers(uint64_t now);
  // After anything that may change the pins, the request or the next event, at time now.
  void changed(uint64_t now);
  void update_attention() {
    const bool now = requested_ || held_ || always_ || reset_ != ResetCause::kNone;
    attention_ = now ? 0 : next_event_;
  }

  const uint64_t& clock_;
  std::array<ParallelPort, 4> ports_{};
  Timer timer_;
  Sci sci_;
  Cop cop_;
  Spi spi_;
  IrqLine irq_;
  bool irq_pin_high_ = true;
  bool tcap_high_ = true;
  std::vector<StimulusEvent> stimulus_;
  size_t next_stimulus_ = 0;
  PinWatcher* watcher_ = nullptr;
  PinLevels reported_ = 0;
  uint64_t next_event_ = kNever;
  uint64_t attention_ = kNever;
  bool requested_ = false;
  bool held_ = false;
  bool always_ = false;
  ResetCause reset_ = ResetCause::kNone;
};

}  // namespace evm
