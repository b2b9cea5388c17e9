// The part's pins that the simulated board models, each one bit of a PinLevels word: the
// four ports (PD6 is not bonded), the IRQ pin and the timer's TCAP input and TCMP output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace evm {

using PinLevels = uint64_t;  // bit n: the level of pin n, 1 = high

namespace pin {
inline constexpr unsigned kPortA = 0;  // PA0-PA7 are pins 0-7, then B, C and D the same way
inline constexpr unsigned kPortB = 8;
inline constexpr unsigned kPortC = 16;
inline constexpr unsigned kPortD = 24;
inline constexpr unsigned kIrq = 32;
inline constexpr unsigned kTcap = 33;
inline constexpr unsigned kTcmp = 34;
inline constexpr unsigned kCount = 35;
// Not a pin of the trace: a stimulus event that pulses the part's RESET pin.
inline constexpr unsigned kReset = 63;
}  // namespace pin

// The pins that exist: every bit of ports A-C, port D but PD6, IRQ, TCAP and TCMP.
inline constexpr PinLevels kPinsPresent =
    ((PinLevels{1} << pin::kCount) - 1) & ~(PinLevels{1} << (pin::kPortD + 6));

// The pin's name as the data sheet writes it ("PB0", "IRQ", "TCMP"); empty for none.
std::string pin_name(unsigned index);
// The pin named name (in either case), if it exists.
std::optional<unsigned> pin_named(std::string_view name);

}  // namespace evm

namespace evm {

// Told of every change of the pins' levels, in time order.
class PinWatcher {
 public:
  virtual ~PinWatcher() = default;
  // levels are those of every pin from cycle (bus cycles since power-up) on.
  virtual void pins_changed(uint64_t cycle, PinLevels levels) = 0;
};

}  // namespace evm
