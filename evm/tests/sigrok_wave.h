// A signal of one of evmsim's traces as a real VCD reader sees it: the dump read by
// sigrok-cli and written again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace evm::testing {

struct Wave {
  std::vector<uint64_t> changes;  // the stamps at which the signal changed
  uint64_t last_stamp = 0;
  double unit_us = 0;  // the time of one stamp unit, from the dump's $timescale

  // A span of stamps in microseconds.
  double microseconds(uint64_t stamps) const { return static_cast<double>(stamps) * unit_us; }
};

// The changes of one signal in the dump at path, as sigrok-cli reads it and writes it
// again (its own dump holds changes only, one "#STAMP" line with the values that change
// at it). Empty when sigrok-cli cannot be run.
Wave wave_through_sigrok(const std::string& path, const std::string& signal);

bool have_sigrok();

// The bytes of one annotation of sigrok-cli's SPI decoder ("mosi-data", "miso-data") on
// the dump at path, as hexadecimal text, with SCK on PD4, MOSI on PD3 and MISO on PD2;
// options adds the decoder's own (":cs=PC0:cpol=0:cpha=0").
std::string spi_decoded(const std::string& path, const std::string& options,
                        const std::string& annotation);

}  // namespace evm::testing
