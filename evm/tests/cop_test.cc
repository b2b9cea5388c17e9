// The COP watchdogs and the clock monitor, each rule a script of register accesses at their
// bus cycles (COPRST $1D, COPCR $1E: COPF $10, CME $08, PCOPE $04, CM1:CM0). No C8 or C8A
// page of the COP was at hand: the time-outs (fOP / 2^15 x 1, 4, 16, 64), the $55/$AA
// service, COPF cleared by a read of COPCR and COPCR's reset value are unconfirmed family
// facts; what a wrong value does, the non-programmable COP's time-out (2^17 here), PCOPE
// staying set, the clock monitor tripping on STOP and the count holding in STOP were not
// found at all and are choices. Each row says which.
#include <gtest/gtest.h>

#include "register_script.h"

namespace evm {
namespace {

using testing::run_rules;

TEST(Cop, TimesOutAtEachRateOfCm) {
  run_rules({
      {"", "@0 w1E=04 @32767 RESET=- @32768 RESET=COP", "CM 00: 2^15 cycles, 16.384 ms [M]"},
      {"", "@0 w1E=05 @131071 RESET=- @131072 RESET=COP", "CM 01: 2^17, 65.536 ms [M]"},
      {"", "@0 w1E=06 @524287 RESET=- @524288 RESET=COP", "CM 10: 2^19, 262.144 ms [M]"},
      {"", "@0 w1E=07 @2097151 RESET=- @2097152 RESET=COP", "CM 11: 2^21, 1.048576 s [M]"},
      {"", "@0 w1E=03 @3000000 RESET=-", "without PCOPE nothing times out"},
      {"", "@0 w1E=04 @100 w1E=05 @131071 RESET=- @131072 RESET=COP",
       "a new rate counts from the last service, not from the write (chosen)"},
  });
}

TEST(Cop, ServicingWantsFiftyFiveThenAa) {
  run_rules({
      {"", "@0 w1E=04 @20000 w1D=55 w1D=AA @52767 RESET=- @52768 RESET=COP",
       "$55 then $AA starts the count again [M]"},
      {"", "@0 w1E=04 @10000 w1D=55 w00=12 r04=00 @20000 w1D=AA @52767 RESET=- @52768 RESET=COP",
       "other accesses may come between the two writes [M]"},
      {"", "@0 w1E=04 @20000 w1D=AA @32768 RESET=COP", "$AA alone services nothing [M]"},
      {"", "@0 w1E=04 @20000 w1D=55 @32768 RESET=COP", "$55 alone services nothing [M]"},
      {"", "@0 w1E=04 @20000 w1D=AA w1D=55 @32768 RESET=COP", "$AA then $55 is the wrong order"},
      {"", "@0 w1E=04 @20000 w1D=55 w1D=12 w1D=AA @32768 RESET=COP",
       "a wrong value cancels the $55 before it: no reset of its own (chosen; [NF])"},
      {"", "@0 w1E=04 @20000 w1D=55 w1D=55 w1D=AA @52768 RESET=COP",
       "a second $55 keeps the sequence armed"},
      {"", "@0 w1E=04 @0 p1D=00 w1D=55 p1D=00", "COPRST reads 0 (write-only)"},
  });
}

TEST(Cop, CopcrBitsAndTheStateAfterAReset) {
  run_rules({
      {"", "@0 p1E=00 w1E=FF p1E=0F", "COPCR at power-up $00; COPF and bits 7-5 are not written"},
      {"", "@0 w1E=04 w1E=00 p1E=04", "PCOPE, once set, stays until a reset (chosen)"},
      {"", "@0 w1E=0C w1E=04 p1E=04", "CME can be cleared"},
      {"", "@0 w1E=04 @32768 RESET=COP DO=RESET RESET=- p1E=10 r1E=10 p1E=00",
       "a COP reset sets COPF and clears the rest; a read of COPCR clears COPF [M]"},
      {"", "@0 w1E=04 @32768 DO=RESET @65536 RESET=- @100000 RESET=-",
       "after the reset the programmable COP is off until PCOPE is set again"},
      {"1000 reset", "@0 w1E=0F @999 RESET=- @1000 RESET=PIN DO=RESET p1E=00",
       "the stimulus's reset: COPF stays clear, COPCR $00"},
  });
}

TEST(Cop, TheNonProgrammableCopOfTheMaskOption) {
  const IoOptions fixed{false, 0, true, 2000000};
  run_rules(
      {
          {"", "@131071 RESET=- @131072 RESET=COP", "on from reset: 2^17 cycles (chosen; [NF])"},
          {"", "@100000 w1D=55 w1D=AA @231071 RESET=- @231072 RESET=COP",
           "serviced by $55 then $AA as the programmable one (chosen; [NF])"},
          {"", "@0 w1E=04 @32768 RESET=COP", "the programmable one, shorter, comes first"},
          {"", "@131072 DO=RESET RESET=- @262143 RESET=- @262144 RESET=COP",
           "it runs again after its own reset"},
      },
      fixed);
}

TEST(Cop, TheClockMonitor) {
  run_rules({
      {"", "@0 w1E=08 @1000 RESET=- DO=STOP RESET=CM DO=RESET p1E=00",
       "STOP with CME set stops the clock the monitor watches: a reset (chosen; [NF])"},
      {"", "@0 w1E=00 @1000 DO=STOP RESET=- @5000 DO=START RESET=-", "STOP without CME: none"},
      {"", "@0 w1E=04 @10000 DO=STOP @50000 DO=START @72767 RESET=- @72768 RESET=COP",
       "the COP holds its count while STOP stops the clock (chosen; [M] for the part)"},
  });
  run_rules({{"", "@0 w1E=00 RESET=- w1E=08 RESET=CM",
              "at a bus clock under 200 kHz CME trips at once (the family's figure, [V-sib])"}},
            IoOptions{false, 0, false, 100000});
}

// The other registers after a reset, as the data sheet gives them.
TEST(Reset, RegistersTakeTheirResetValues) {
  run_rules({
      {"",
       "@0 w04=FF w00=5A w12=E3 @400 p19=60 DO=RESET p04=00 p00=FF w04=FF p00=5A p12=02 "
       "p18=FF p19=FC @404 p19=FD",
       "DDRs $00 (the latch keeps $5A behind the input pins), TCR keeps IEDG only, the "
       "counter $FFFC again and counting"},
      {"", "@0 w0D=33 w0F=0C DO=RESET p0D=03 p0F=00 p10=C0",
       "BAUD's SCP cleared and SCR kept, SCCR2 $00, SCSR $C0"},
      {"", "@0 w0A=5F w0B=FF DO=RESET p0A=07 p0B=00", "SPCR $04 with SPR kept, SPSR $00"},
      {"", "@0 w16=80 w17=00 @16 DO=RESET p13=20 p16=80", "TSR's flags and OCR are unaffected"},
  });
}

}  // namespace
}  // namespace evm
