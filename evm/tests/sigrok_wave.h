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
};

// The changes of one signal in the dump at path, as sigrok-cli reads it and writes it
// again (its own dump holds changes only, one "#STAMP" line with the values that change
// at it). Empty when sigrok-cli cannot be run.
Wave wave_through_sigrok(const std::string& path, const std::string& signal);

bool have_sigrok();

}  // namespace evm::testing
