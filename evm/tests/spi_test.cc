// The SPI's rules, each a script of register accesses at their bus cycles (SPCR $0A: SPIE
// $80, SPE $40, MSTR $10, CPOL $08, CPHA $04, SPR1:SPR0; SPSR $0B: SPIF $80, WCOL $40, MODF
// $10; SPDR $0C), with the SPI's line as the far end ("SIN", "SOUT"). No C8A page of the SPI
// was at hand: the registers, flags and their clearing are from sibling parts (C9A, 705C8A,
// V7; [V-sib]); the order of the SPR rates and the bit positions are [M]; the far master's
// clock in slave mode (fOP / 4) is a choice.
#include <gtest/gtest.h>

#include "register_script.h"

namespace evm {
namespace {

using testing::run_rules;

TEST(Spi, MasterTransfersAtEachRateOfSpr) {
  run_rules({
      {"", "@0 w0A=50 w0C=A5 @15 p0B=00 SOUT=- @16 p0B=80 SOUT=A5 r0B=80 r0C=FF p0B=00",
       "SPR 00: fOP / 2, 8 clocks in 16 bus cycles; idle $FF in [M]"},
      {"", "@0 w0A=51 w0C=A5 @31 p0B=00 @32 p0B=80", "SPR 01: fOP / 4 [M order]"},
      {"", "@0 w0A=52 w0C=A5 @127 p0B=00 @128 p0B=80", "SPR 10: fOP / 16 [M order]"},
      {"", "@0 w0A=53 w0C=A5 @255 p0B=00 @256 p0B=80", "SPR 11: fOP / 32 [M order]"},
      {"", "@0 w0A=50 SIN=3C w0C=A5 @16 r0B=80 r0C=3C SOUT=A5",
       "the byte shifted in is the next byte waiting on the SPI's line"},
      {"", "@0 w0A=40 w0C=A5 @100 p0B=00 SOUT=-", "without MSTR a write starts nothing"},
      {"", "@0 w0A=10 w0C=A5 @100 p0B=00 SOUT=-", "without SPE neither"},
  });
}

TEST(Spi, FlagsAndTheirClearing) {
  run_rules({
      {"", "@0 w0A=50 w0C=A5 @16 r0C=FF p0B=80", "SPIF stays without the SPSR read first [V-sib]"},
      {"", "@0 w0A=50 w0C=A5 @16 r0B=80 w0C=11 p0B=00 @32 p0B=80 SOUT=A511",
       "SPSR read, then a write of SPDR, clears SPIF and starts the next byte [V-sib]"},
      {"", "@0 w0A=50 w0C=11 @4 w0C=22 p0B=40 @16 p0B=C0 SOUT=11 r0B=C0 r0C=FF p0B=00",
       "a write during a transfer sets WCOL and is lost [V-sib]"},
      {"", "@0 w0A=50 w0C=11 @4 r0B=00 w0C=22 p0B=40", "an SPSR read with WCOL clear arms nothing"},
      {"100 PD5 0",
       "@0 w0A=D0 @99 p0B=00 REQ=0 @100 p0B=10 p0A=80 REQ=1 r0B=10 w0A=00 p0B=00 REQ=0",
       "SS low in master mode: MODF, SPE and MSTR cleared, the interrupt; SPSR read then an SPCR "
       "write clears it [V-sib]"},
      {"0 PD5 0", "@0 w0A=50 p0B=10 p0A=00", "MSTR set while SS is low: MODF at once"},
      {"0 PD5 0", "@0 w0A=40 p0B=00 p0A=40", "SS low in slave mode is no fault"},
      {"", "@0 w0A=D0 w0C=A5 @16 REQ=1 r0B=80 r0C=FF REQ=0", "SPIF with SPIE asks for $1FF4"},
      {"", "@0 w0A=50 w0C=A5 @16 REQ=0", "SPIF without SPIE asks for nothing"},
      {"", "@0 p0A=04 p0B=00 w0A=FF p0A=DF w0B=FF p0B=00",
       "SPCR $04 at reset [V-sib]; bit 5 "
       "reads 0; SPSR is read-only"},
  });
}

TEST(Spi, SlaveTransfersFromTheLine) {
  run_rules({
      {"", "@0 w0A=40 w0C=5A @10 SIN=C3 @41 p0B=00 @42 p0B=80 SOUT=5A r0B=80 r0C=C3",
       "a byte from the line: 8 clocks of the far master at fOP / 4 (chosen); the slave "
       "shifts out SPDR's byte"},
      {"", "@0 w0A=40 w0C=5A @10 SIN=C3 @20 w0C=11 p0B=40 @42 SOUT=5A",
       "WCOL on a write in the transfer, in slave mode too [V-sib]"},
      {"", "@0 w0A=40 @0 SIN=C3 SIN=3C @32 r0B=80 r0C=C3 @66 r0B=80 r0C=3C SOUT=00C3",
       "the next byte after SS goes high; without a new write the shift register sends back "
       "the byte it took in"},
      {"", "@0 w0A=00 SIN=C3 @100 p0B=00 w0A=40 @132 p0B=80",
       "a byte that comes while the SPI is off waits for SPE"},
  });
}

// The lines of each clock mode at ÷4 (SPR 01: SCK's edges every 2 bus cycles) for a byte
// $80 from a master whose MOSI was high: MSB first.
TEST(Spi, EachClockModesEdgesAndBitOrder) {
  run_rules({
      {"", "@0 w0A=51 PD4=0 w0C=80 PD4=0 PD3=1 @2 PD4=1 PD3=1 @4 PD4=0 PD3=0 @30 PD4=1 @32 PD4=0",
       "CPOL 0 CPHA 0: bit 7 on MOSI before the first (rising) edge, the next at the falling"},
      {"", "@0 w0A=55 PD4=0 w0C=00 PD3=1 @2 PD4=1 PD3=0 @4 PD4=0 PD3=0",
       "CPOL 0 CPHA 1: bit 7 goes on at the first (rising) edge"},
      {"", "@0 w0A=59 PD4=1 w0C=80 PD3=1 @2 PD4=0 PD3=1 @4 PD4=1 PD3=0",
       "CPOL 1 CPHA 0: SCK idles high"},
      {"", "@0 w0A=5D PD4=1 w0C=00 PD3=1 @2 PD4=0 PD3=0 @4 PD4=1", "CPOL 1 CPHA 1"},
      {"", "@0 w0A=51 w0C=01 @30 PD3=1 @40 PD3=1 w0A=00 PD3=1 p03=BF",
       "MOSI holds the last bit; with SPE clear port D is the stimulus's again"},
      {"", "@0 w0A=40 PD5=1 SIN=00 PD5=0 PD2=0 @32 PD5=0 @34 PD5=1",
       "as slave SS is low for the far master's byte, half a clock past its last edge"},
  });
}

}  // namespace
}  // namespace evm
