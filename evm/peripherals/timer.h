// The C8's 16-bit capture/compare timer, cycle-exact against the bus clock. The counter
// steps every 4 bus cycles from $FFFC at power-up; TCAP edges capture it, OCR is compared
// with it at each step, and its roll from $FFFF to $0000 is the overflow. Registers $12-$1B:
// TCR, TSR, ICRH/L, OCRH/L, TRH/L and the alternate counter ATRH/L.
//
// Two choices where the data-sheet pages leave it open: TOF is cleared by the read of TRL
// ($19) after the TSR access (one page says the MSB; the status register's page and its
// copies say $19), and an edge while ICR is held sets ICF without changing ICR.
//
// Every call gives the board time now (bus cycles since power-up); calls come in time
// order, and the owner runs each event (run_event) before anything later happens.
#pragma once

#include <cstdint>

namespace evm {

class Timer {
 public:
  static constexpr uint64_t kNever = UINT64_MAX;
  static constexpr unsigned kPrescale = 4;  // bus cycles per count
  static constexpr uint16_t kResetCount = 0xFFFC;

  static constexpr uint8_t kTcr = 0x12, kTsr = 0x13, kIcrh = 0x14, kIcrl = 0x15, kOcrh = 0x16,
                           kOcrl = 0x17, kTrh = 0x18, kTrl = 0x19, kAtrh = 0x1A, kAtrl = 0x1B;
  static constexpr uint8_t kIcie = 0x80, kOcie = 0x40, kToie = 0x20, kIedg = 0x02, kOlvl = 0x01;
  static constexpr uint8_t kIcf = 0x80, kOcf = 0x40, kTof = 0x20;

  // A CPU read or write of the register at address ($12-$1B), with the part's side effects:
  // the TSR access that arms a flag's clearing (ended by a read of ICRL or TRL, or any access
  // to OCRL), the LSB buffered by an MSB read, ICR held
  // from an ICRH read to the ICRL read, compares held off from an OCRH write to the OCRL
  // write. Writes to the read-only registers are ignored.
  uint8_t read(uint8_t address, uint64_t now);
  void write(uint8_t address, uint8_t value, uint64_t now);
  // What read would return, with no side effect.
  uint8_t peek(uint8_t address, uint64_t now) const;

  // The board cycle of the next counter step that overflows or matches OCR; kNever while
  // stopped.
  uint64_t next_event() const;
  // The counter step at next_event(): sets TOF and OCF as it gives them, OCF copying OLVL
  // to TCMP.
  void run_event();
  // A new level on TCAP at now: on the edge IEDG selects, ICF is set and the counter plus
  // one is captured (unless ICR is held). Within STOP the first such edge is kept for the
  // wake-up instead.
  void tcap_changed(bool high, uint64_t now);

  // STOP stops the counter at now; resume starts it again (after a STOP ended by an
  // interrupt, which also sets ICF for an edge kept within the STOP).
  void stop(uint64_t now);
  void resume(uint64_t now);

  // The part resets at now: the counter starts again from $FFFC, TCR's enables and OLVL
  // are cleared (IEDG kept), TCMP goes low; TSR's flags, ICR and OCR keep their values.
  void reset(uint64_t now);

  // (ICF and ICIE) or (OCF and OCIE) or (TOF and TOIE).
  bool requests_interrupt() const { return (status_ & control_ & (kIcf | kOcf | kTof)) != 0; }
  bool tcmp() const { return tcmp_; }
  // The counter's value at now.
  uint16_t count(uint64_t now) const { return static_cast<uint16_t>(kResetCount + steps(now)); }

 private:
  uint64_t steps(uint64_t now) const {
    return ((stopped_ ? stopped_at_ : now) - origin_) / kPrescale;
  }
  uint64_t next_step_with_count(uint16_t value) const;
  // Every event up to now has run: a compare written now looks only at later steps.
  void seen(uint64_t now) { steps_done_ = steps(now); }
  uint8_t counter_low(uint64_t now, bool take_buffer);
  // Ends the clearing sequence of flag: cleared if a TSR access armed it.
  void clear_armed(uint8_t flag);
  void capture(uint16_t value);

  uint64_t origin_ = 0;      // the board cycle the counter would have started at, unstopped
  uint64_t steps_done_ = 0;  // steps whose events have run
  bool stopped_ = false;
  uint64_t stopped_at_ = 0;
  uint8_t control_ = 0;  // TCR: ICIE OCIE TOIE - - - IEDG OLVL
  uint8_t status_ = 0;   // TSR: ICF OCF TOF 0 0 0 0 0
  uint8_t armed_ = 0;    // flags a TSR access saw set: the next matching access clears them
  uint16_t capture_ = 0;
  uint16_t compare_ = 0;
  bool capture_held_ = false;  // from an ICRH read to the ICRL read
  bool compare_held_ = false;  // from an OCRH write to the OCRL write
  bool low_buffered_ = false;  // an MSB read left the LSB in low_buffer_
  uint8_t low_buffer_ = 0;
  bool tcmp_ = false;
  bool tcap_ = true;
  bool stop_edge_ = false;  // an edge came within STOP
  uint16_t stop_edge_capture_ = 0;
};

}  // namespace evm
