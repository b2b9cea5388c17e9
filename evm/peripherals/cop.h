// The C8's two watchdogs and its clock monitor, at COPRST ($1D) and COPCR ($1E).
//
// The programmable COP runs while PCOPE is set and times out 2^15, 2^17, 2^19 or 2^21 bus
// cycles (CM1:CM0 = 0-3) after it was last serviced; the non-programmable COP (the mask
// option, on from reset) times out kFixedCycles after. Writing $55 then $AA to COPRST, with
// anything between the two writes, services both. The clock monitor (CME) resets the part
// when the bus clock stops, as STOP stops it, or runs below kSlowestClock.
//
// What the pages at hand leave open, and chosen here: the rates are the family's pattern
// (fOP / 2^15 x 1, 4, 16, 64); the non-programmable COP times out at 2^17 bus cycles and is
// serviced as the programmable one; a value other than $55 or $AA, or an $AA without a $55
// before it, services nothing and cancels a $55 written before (the pair must start again);
// PCOPE, once set, stays set until a reset; COPF is cleared by a read of COPCR; the count
// holds while STOP stops the clock.
//
// Every call gives the board time now (bus cycles since power-up), in time order.
#pragma once

#include <cstdint>

namespace evm {

// Why the part resets (kNone: it does not).
enum class ResetCause : uint8_t { kNone, kPin, kCop, kClockMonitor };

class Cop {
 public:
  static constexpr uint64_t kNever = UINT64_MAX;
  static constexpr uint8_t kCoprst = 0x1D, kCopcr = 0x1E;
  static constexpr uint8_t kCopf = 0x10, kCme = 0x08, kPcope = 0x04, kCm = 0x03;
  static constexpr uint64_t kFixedCycles = uint64_t{1} << 17;
  static constexpr unsigned kSlowestClock = 200000;

  // The programmable COP's time-out at CM1:CM0 = rate, in bus cycles.
  static uint64_t time_out(uint8_t rate) { return uint64_t{1} << (15 + 2 * (rate & kCm)); }

  // fixed: the non-programmable COP is on (the mask option); clock_hz: the bus clock
  // (0: as fast as the host goes, never too slow).
  void configure(bool fixed, unsigned clock_hz) {
    fixed_ = fixed;
    clock_hz_ = clock_hz;
  }

  uint8_t read(uint8_t address, uint64_t now);
  void write(uint8_t address, uint8_t value, uint64_t now);
  uint8_t peek(uint8_t address) const;

  // The board cycle at which a watchdog times out; kNever while none runs or the clock is
  // stopped.
  uint64_t next_event() const;
  // The time-out at next_event(): the part must reset (cause() is kCop).
  void run_event() { cause_ = ResetCause::kCop; }

  // STOP stops the clock at now: with CME set the clock monitor resets the part.
  void stop(uint64_t now);
  void resume(uint64_t now);

  // The reset the watchdogs or the clock monitor ask for, until the part resets.
  ResetCause cause() const { return cause_; }
  // The part resets at now for cause: COPF tells whether the COP caused it; CME, PCOPE and
  // CM are cleared and both counts start again.
  void reset(ResetCause cause, uint64_t now);

 private:
  void check_clock();

  bool fixed_ = false;
  unsigned clock_hz_ = 0;
  uint8_t control_ = 0;  // CME, PCOPE, CM1:CM0
  bool copf_ = false;
  bool armed_ = false;        // $55 written: the next write of $AA services
  uint64_t serviced_at_ = 0;  // the count's start: the last service or reset
  bool stopped_ = false;
  uint64_t stopped_at_ = 0;
  ResetCause cause_ = ResetCause::kNone;
};

}  // namespace evm
