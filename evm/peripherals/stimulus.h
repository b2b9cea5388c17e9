// The stimulus file: levels put on the part's input pins at given board times. One change
// a line, "TIME PIN LEVEL": TIME in bus cycles ("4000") or microseconds of board time
// ("2000us"), either absolute or, after "+", after the line before; PIN an input pin
// (PA0-PD7, IRQ, TCAP); LEVEL 0 or 1. "TIME reset" pulses the RESET pin (pin::kReset).
// Blank lines and those starting with '#' are skipped.
// Times never go back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace evm {

struct StimulusEvent {
  uint64_t cycle;  // board time in bus cycles
  unsigned pin;    // a pin:: index
  bool high;

  bool operator==(const StimulusEvent&) const = default;
};

// Reads the whole of text, microseconds taken at clock_hz bus cycles a second (rounded
// down to a cycle). False with error filled ("line N: reason") at the first bad line;
// events is then left empty.
bool parse_stimulus(std::string_view text, unsigned clock_hz, std::vector<StimulusEvent>* events,
                    std::string* error);

}  // namespace evm
