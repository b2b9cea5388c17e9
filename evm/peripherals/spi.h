// The C8's SPI: SPCR ($0A), SPSR ($0B) and SPDR ($0C), on PD2 (MISO), PD3 (MOSI), PD4 (SCK)
// and PD5 (SS) while SPE is set, each bit at the board time its clock gives.
//
// As master a write of SPDR sends the byte: 8 clocks of SCK at fOP / 2, 4, 16 or 32 (SPR1:SPR0
// = 0-3), idle at CPOL, MSB first; with CPHA 0 each bit is on the lines half a clock before
// the edge that leaves the idle level, with CPHA 1 it goes on at that edge and is taken at
// the next. The byte sent goes to the far end of the SPI's line (an SciLine) and the byte
// taken comes from it: the next byte waiting there, or $FF when none is (nothing drives
// MISO). As slave a byte from the far end is a master's transfer: SS low for the byte,
// kSlaveBitCycles a clock in the slave's own CPOL and CPHA, the byte shifted out (SPDR's as
// the firmware last wrote it, else the byte last received) going back to the far end.
//
// SPIF is set as the eighth clock ends, in master and slave; it and WCOL (a write of SPDR
// while a byte is under way, which is lost) are cleared by a read of SPSR with them set, then
// an access of SPDR. MODF is set when SS goes low, or is low, while SPE and MSTR are set: SPE
// and MSTR are cleared, and a read of SPSR with it set, then a write of SPCR, clears it.
// SPIE lets SPIF and MODF ask for the SPI's interrupt ($1FF4). STOP stops the SPI's clock.
#pragma once

#include <cstdint>

#include "peripherals/sci.h"

namespace evm {

class Spi {
 public:
  static constexpr uint64_t kNever = UINT64_MAX;
  static constexpr uint8_t kSpcr = 0x0A, kSpsr = 0x0B, kSpdr = 0x0C;
  static constexpr uint8_t kSpie = 0x80, kSpe = 0x40, kMstr = 0x10, kCpol = 0x08, kCpha = 0x04,
                           kSpr = 0x03;
  static constexpr uint8_t kSpif = 0x80, kWcol = 0x40, kModf = 0x10;
  // The far master's clock in slave mode: fOP / 4 (chosen; any rate up to fOP / 2 works).
  static constexpr uint64_t kSlaveBitCycles = 4;
  // Port D's bits of the SPI's pins.
  static constexpr uint8_t kMiso = 0x04, kMosi = 0x08, kSck = 0x10, kSs = 0x20;

  // Bus cycles a clock of SCK as master at SPCR's SPR.
  static uint64_t bit_cycles(uint8_t control);

  void connect(SciLine* line) { line_ = line; }

  uint8_t read(uint8_t address, uint64_t now);
  void write(uint8_t address, uint8_t value, uint64_t now);
  uint8_t peek(uint8_t address) const;

  // The next edge of a transfer; kNever when none is under way.
  uint64_t next_event() const { return stopped_ ? kNever : next_; }
  void run_event();
  // The far end may have a byte: a slave not within a transfer starts one at now.
  void line_ready(uint64_t now);
  // The level of the SS pin from outside (what the stimulus drives), for MODF.
  void outside_ss(bool low);

  void stop(uint64_t now);
  void resume(uint64_t now);
  // The part resets: SPCR $04 with SPR kept, SPSR $00, a transfer under way lost.
  void reset();

  bool requests_interrupt() const { return (control_ & kSpie) && (status_ & (kSpif | kModf)); }
  // The pins of port D the SPI (or, as slave, its far master) drives now, and their levels.
  uint8_t driven() const;
  uint8_t levels() const;

 private:
  bool master() const { return (control_ & (kSpe | kMstr)) == (kSpe | kMstr); }
  bool slave() const { return (control_ & (kSpe | kMstr)) == kSpe; }
  void start(uint8_t out, uint8_t in, uint64_t half, uint64_t now);
  void finish();
  void mode_fault();

  SciLine* line_ = nullptr;
  uint8_t control_ = kCpha;
  uint8_t status_ = 0;
  uint8_t armed_ = 0;     // flags an SPSR read saw set
  uint8_t received_ = 0;  // what a read of SPDR gives
  uint8_t shift_ = 0;     // the byte a slave shifts out next
  bool outside_ss_low_ = false;
  // The transfer under way: the bytes on MOSI and MISO, the edges run (16 a byte, and one
  // more as slave for SS to go high), and the next edge's time.
  bool busy_ = false;
  uint8_t mosi_byte_ = 0xFF;
  uint8_t miso_byte_ = 0xFF;
  unsigned edges_ = 0;
  int bit_ = -1;  // the bit on the data lines (7 first), -1 before the first
  uint64_t half_ = 1;
  bool mosi_level_ = true;  // the data lines between bytes: the last bit of the last byte
  bool miso_level_ = true;
  uint64_t next_ = kNever;
  bool stopped_ = false;
  uint64_t stopped_at_ = 0;
};

}  // namespace evm
