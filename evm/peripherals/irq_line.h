// The external interrupt: the IRQ pin and the port B pins that the part's mask option makes
// interrupt inputs, wired together (low when any of them is low). A falling edge of the
// line sets the latch; with the edge-and-level option a low line keeps requesting too.
// Taking the interrupt clears the latch, so an edge within the routine is served after it.
#pragma once

#include <cstdint>

namespace evm {

class IrqLine {
 public:
  // level: edge-and-level sensitive (otherwise edge only); port_b_pins: the port B pins
  // that interrupt (bit n for PBn).
  void configure(bool level, uint8_t port_b_pins) {
    level_ = level;
    port_b_mask_ = port_b_pins;
  }

  // The levels now on the IRQ pin and on port B's pins.
  void update(bool irq_pin_high, uint8_t port_b_pins) {
    const bool low = !irq_pin_high || (~port_b_pins & port_b_mask_) != 0;
    if (low && !low_) latch_ = true;
    low_ = low;
  }

  // True while the line is low: what BIL and BIH read.
  const bool& low() const { return low_; }
  bool requests_interrupt() const { return latch_ || (level_ && low_); }
  // The CPU fetches the vector.
  void taken() { latch_ = false; }

 private:
  bool level_ = false;
  uint8_t port_b_mask_ = 0;
  bool low_ = false;
  bool latch_ = false;
};

}  // namespace evm
