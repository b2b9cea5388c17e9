// The trace file: every change of the modelled pins (kPinsPresent) as a Value Change Dump,
// one wire a pin in scope "c8", stamped in true time at the board's clock: the time scale
// is the coarsest of the format's units (1, 10 or 100 of s, ms, us, ns, ps, fs) that
// divides a bus cycle, so 100 ns at 2 MHz; a clock whose cycle no such unit divides is
// stamped in ns, rounded. Without a clock (0, unpaced) a unit is one bus cycle and the
// file's comment says so. GTKWave and sigrok read it.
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

  // Creates path and writes the header and the levels at cycle 0, for a bus clock of
  // clock_hz (0: stamps count bus cycles). False with error filled ("PATH: reason") when it
  // cannot be created.
  bool open(const std::string& path, PinLevels levels, unsigned clock_hz, std::string* error);
  void pins_changed(uint64_t cycle, PinLevels levels) override;
  // Ends the dump at cycle (the board's time at the end of the run) and closes the file.
  // False with error filled when a write failed.
  bool finish(uint64_t cycle, std::string* error);

 private:
  void stamp(uint64_t cycle);
  // The stamp of a bus cycle in the file's unit.
  uint64_t time_of(uint64_t cycle) const;

  std::FILE* file_ = nullptr;
  std::string path_;
  PinLevels levels_ = 0;
  uint64_t last_stamp_ = 0;
  unsigned clock_hz_ = 0;
  uint64_t unit_fs_ = 0;  // the time unit in femtoseconds (0: a bus cycle)
};

}  // namespace evm
