// The trace file: every change of the modelled pins (kPinsPresent) as a Value Change Dump,
// one wire a pin in scope "c8", one time unit a bus cycle. GTKWave and sigrok read it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "peripherals/pins.h"

namespace evm {

class VcdTrace : public PinWatcher {
 public:
  VcdTrace() = default;
  VcdTrace(const VcdTrace&) = delete;
  VcdTrace& operator=(const VcdTrace&) = delete;
  ~VcdTrace() override;

  // Creates path and writes the header and the levels at cycle 0. False with error filled
  // ("PATH: reason") when it cannot be created.
  bool open(const std::string& path, PinLevels levels, std::string* error);
  void pins_changed(uint64_t cycle, PinLevels levels) override;
  // Ends the dump at cycle (the board's time at the end of the run) and closes the file.
  // False with error filled when a write failed.
  bool finish(uint64_t cycle, std::string* error);

 private:
  void stamp(uint64_t cycle);

  std::FILE* file_ = nullptr;
  std::string path_;
  PinLevels levels_ = 0;
  uint64_t last_stamp_ = 0;
};

}  // namespace evm
