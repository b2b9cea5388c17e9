// The SCI's rules, each a script of register accesses and line bytes at their bus cycles
// (register_script.h). At BAUD $30 a bit is 16 x 13 = 208 bus cycles, a frame of 10 bits
// 2080 and of 11 bits 2288; turning TE on first sends an idle frame.
#include "peripherals/sci.h"

#include <gtest/gtest.h>

#include <cmath>

#include "register_script.h"

namespace evm {
namespace {

using testing::RegisterBoard;
using testing::run_rules;

// Checks bit_cycles against the whole table, then the transmitter's timing at three rates. For
// BAUD $13, NP is 3 and NR is 8: the frame is 160 x 3 x 8 = 3840 cycles, a bit is 384, and 2000000
// / 384 = 5208.3 gives the rate 5208.
TEST(Sci, FrameTimesAtTheRatesOfTheBaudRegister) {
  // fOP = 2 MHz; the rates as the data sheet's table gives them, and the bus cycles of a
  // 10-bit frame, 160 x NP x NR.
  struct Rate {
    uint8_t baud;
    unsigned rate;
    uint64_t frame;
  };
  const Rate rates[] = {
      {0x00, 125000, 160}, {0x10, 41667, 480},  {0x20, 31250, 640},  {0x30, 9615, 2080},
      {0x01, 62500, 320},  {0x11, 20833, 960},  {0x21, 15625, 1280}, {0x31, 4808, 4160},
      {0x02, 31250, 640},  {0x12, 10417, 1920}, {0x22, 7813, 2560},  {0x32, 2404, 8320},
      {0x03, 15625, 1280}, {0x13, 5208, 3840},  {0x23, 3906, 5120},  {0x33, 1202, 16640},
      {0x04, 7813, 2560},  {0x14, 2604, 7680},  {0x24, 1953, 10240}, {0x34, 601, 33280},
      {0x05, 3906, 5120},  {0x15, 1302, 15360}, {0x25, 977, 20480},  {0x35, 300, 66560},
      {0x06, 1953, 10240}, {0x16, 651, 30720},  {0x26, 488, 40960},  {0x36, 150, 133120},
      {0x07, 977, 20480},  {0x17, 326, 61440},  {0x27, 244, 81920},  {0x37, 75, 266240},
  };
  for (const Rate& r : rates) {
    const uint64_t bit = Sci::bit_cycles(r.baud);
    // The cast makes the message print BAUD as a hex number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(10 * bit, r.frame) << std::hex << unsigned{r.baud};
    // The table holds whole rates, so the quotient is rounded before comparing: 2000000 / 208 =
    // 9615.4 matches 9615.
    EXPECT_EQ(std::lround(2e6 / static_cast<double>(bit)), r.rate) << std::hex << unsigned{r.baud};
  }
  // A byte at each end of the table, and the usual 9600: the idle frame, then the byte's.
  for (const char* script : {"@0 w0D=00 w0F=08 r10=C0 w11=41 @319 OUT=- @320 OUT=41",
                             "@0 w0D=30 w0F=08 r10=C0 w11=41 @4159 OUT=- @4160 OUT=41",
                             "@0 w0D=37 w0F=08 r10=C0 w11=41 @532479 OUT=- @532480 OUT=41"}) {
    // Each script counts from cycle 0 and needs the idle frame that turning TE on sends, so each
    // gets a board of its own. At BAUD $37 the byte is out after two frames, 2 x 266240 = 532480
    // cycles, and not one cycle sooner.
    RegisterBoard board("");
    board.run(script);
  }
}

// Times follow from the idle frame that goes first. At BAUD $30 it ends at 2080, where the start
// bit of $41 begins; bit 0, a 1, starts at 2288 and bit 1, a 0, at 2496. With 9 data bits a frame
// is 2288 cycles, so the ninth bit starts at 2288 + 9 x 208 = 4160 and the frame ends at 4576. The
// last row leaves BAUD at its reset value, where a frame is 160 cycles: TE set at 10 holds PD1
// until 170.
TEST(Sci, Transmitter) {
  run_rules({
      {"", "@0 p10=C0 p0F=00 p0E=00 w0D=FF p0D=37 w0E=FF p0E=58",
       "reset: TDRE and TC set; BAUD keeps SCP and SCR, SCCR1 T8, M and WAKE"},
      {"",
       "@0 w0D=30 w0F=08 r10=C0 w11=41 p10=00 @2079 p10=00 @2080 p10=80 PD1=0 @2287 PD1=0 "
       "@2288 PD1=1 @2496 PD1=0 @4159 OUT=- p10=80 @4160 OUT=41 p10=C0",
       "$41 after the idle frame: TDRE as it moves to the shifter, start bit, LSB first, TC"},
      {"", "@0 w0D=30 w0F=08 w11=41 p10=C0 @4160 OUT=41",
       "an SCDR write without the SCSR read sends, but clears neither TDRE nor TC"},
      {"", "@0 w0D=30 w0F=08 r10=C0 w11=41 @2080 r10=80 w11=42 p10=00 @4160 p10=80 @6240 OUT=4142",
       "a second byte waits in SCDR while the first is shifted"},
      {"", "@0 w0D=30 w0E=50 w0F=08 r10=C0 w11=00 @4159 PD1=0 @4160 PD1=1 @4575 OUT=- @4576 OUT=00",
       "9 bits: an idle frame of 11 bits, then T8 as the ninth data bit"},
      {"10 PD1 0", "@10 PD1=0 w0F=08 PD1=1 p03=BF w0F=00 PD1=1 @170 PD1=0",
       "TE takes PD1, high while idle, and lets it go after the idle frame"},
  });
}

// In these scripts p looks at a register without side effects, while r is the CPU's read and takes
// part in clearing flags. Bytes given together follow each other on the line, so the second ends
// at 4160. For $02 on PD0, bit 1 is high from 416 to 623 and the stop bit starts at 9 x 208 =
// 1872. The address mark is the top data bit, which $81 has and $01 lacks.
TEST(Sci, Receiver) {
  run_rules({
      {"", "@0 w0D=30 w0F=04 IN=5A @2079 p10=C0 @2080 p10=E0 p11=5A r10=E0 r11=5A p10=C0",
       "RDRF as the frame ends; SCSR read, then SCDR read, clears it"},
      {"", "@0 w0D=30 w0F=04 IN=5A @2080 r11=5A p10=E0", "an SCDR read alone leaves RDRF"},
      {"", "@0 w0D=30 w0F=04 IN=01 IN=02 @4160 p10=E8 p11=01 r10=E8 r11=01 p10=C0",
       "a byte completed while RDRF is set is lost: OR, SCDR keeps the first"},
      {"", "@0 w0D=30 w0F=04 IN=5A @4159 p10=E0 @4160 p10=F0 r10=F0 r11=5A p10=C0 @20000 p10=C0",
       "IDLE after a frame's time of idle line, once until a character comes again"},
      {"", "@0 w0D=30 w0E=10 w0F=04 IN=5A @2287 p10=C0 @2288 p10=E0 p0E=90",
       "9 bits: 11-bit frames; the far end's stop bit is R8"},
      {"", "@0 w0D=30 IN=5A @2080 p10=C0", "with RE clear the byte passes by"},
      {"", "@0 w0D=30 w0F=04 IN=02 PD0=0 @208 PD0=0 @416 PD0=1 @624 PD0=0 @1872 PD0=1 @2080 PD0=1",
       "PD0 carries the frame: start bit, $02 from its LSB, stop bit"},
      {"", "@0 w0D=30 w0E=08 w0F=06 IN=01 IN=81 @2080 p10=C0 @4160 p10=E0 p11=81 p0F=04",
       "RWU with WAKE: a byte without the address mark is not seen; one with it wakes"},
      {"", "@0 w0D=30 w0F=06 IN=01 @2080 p10=C0 @4159 p0F=06 @4160 p0F=04 p10=C0",
       "RWU without WAKE: an idle frame wakes the receiver and sets no IDLE"},
  });
}

// TDRE and TC are set from reset, so TIE or TCIE requests at once, while $30 (RIE and ILIE) finds
// no flag set. With ILIE alone, the byte's RDRF at 2080 requests nothing; the idle frame that ends
// at 4160 does.
TEST(Sci, InterruptEnables) {
  run_rules({
      {"", "@0 REQ=0 w0F=80 REQ=1 w0F=40 REQ=1 w0F=30 REQ=0", "TIE for TDRE, TCIE for TC"},
      {"", "@0 w0D=30 w0F=24 IN=5A @2079 REQ=0 @2080 REQ=1 r10=E0 r11=5A REQ=0", "RIE for RDRF"},
      {"", "@0 w0D=30 w0F=14 IN=5A @2080 REQ=0 r10=E0 r11=5A @4160 REQ=1", "ILIE for IDLE"},
      {"", "@0 w0D=30 w0F=24 IN=01 IN=02 @4160 REQ=1 r10=E8 r11=01 REQ=0", "RIE for OR"},
  });
}

}  // namespace
}  // namespace evm
