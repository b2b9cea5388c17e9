// The 16-bit timer's rules, each a script of register accesses at their bus cycles. At
// reset the counter is $FFFC and steps every 4 cycles, so it reads $0000 from cycle 16
// (TOF) and count N from cycle 4 * (N + 4); OCR is $0000 at power-up, so a row that
// wants no compare at cycle 16 first moves it to $8000 (matched at cycle 131088).
#include <gtest/gtest.h>

#include "register_script.h"

namespace evm {
namespace {

using testing::run_rules;

TEST(Timer, CounterAndItsReadBuffer) {
  run_rules({
      {"", "@0 p18=FF p19=FC @3 p19=FC @4 p19=FD @8 p19=FE @12 p19=FF @15 p18=FF @16 p18=00 p19=00",
       "$FFFC at reset, one count every 4 bus cycles"},
      {"", "@262143 p18=FF p19=FB @262144 p19=FC",
       "back at $FFFC after 65536 counts, 262144 bus cycles"},
      {"", "@0 r18=FF @8 r19=FC @12 r19=FF", "an MSB read keeps the LSB until the LSB read"},
      {"", "@0 r18=FF @4 r18=FF @8 r19=FC", "a second MSB read keeps the first one's LSB"},
      {"", "@8 r1A=FF @12 r1B=FE r1B=FF @16 r1A=00 @20 r19=00",
       "the alternate counter: the same count, and the one buffer"},
      {"", "@0 p18=FF @8 r19=FE", "peeking the MSB keeps nothing"},
      {"", "@0 w18=12 w19=34 w1A=56 w1B=78 w14=9A w15=BC p18=FF p19=FC p1A=FF p1B=FC p14=00 p15=00",
       "the counters and ICR are read-only"},
      {"", "@0 w12=FF p12=E3 w13=FF p13=00", "TCR bits 4-2 and TSR bits 4-0 read 0"},
  });
}

TEST(Timer, OverflowFlagAndItsClearing) {
  run_rules({
      {"", "@0 w16=80 w17=00 @15 p13=00 @16 p13=20", "TOF as the counter rolls to $0000"},
      {"", "@0 w16=80 w17=00 @16 r13=20 p13=20 r19=00 p13=00",
       "TSR read with TOF set, then the TRL read, clears it"},
      {"", "@0 w16=80 w17=00 @16 r19=00 p13=20", "a TRL read alone leaves TOF"},
      {"", "@0 w16=80 w17=00 @16 r13=20 r1B=00 p13=20 r19=00 p13=00",
       "the alternate LSB never clears TOF"},
      {"", "@0 w16=80 w17=00 @12 r13=00 @16 r19=00 p13=20",
       "a TSR read while TOF was clear arms nothing"},
      {"", "@0 w16=80 w17=00 @16 r13=20 @1000 r19=F6 p13=00",
       "the arming lasts until the TRL read, however late"},
      {"", "@0 w16=80 w17=00 @16 w13=00 r19=00 p13=00", "a TSR write arms as a read does"},
      {"", "@0 w16=80 w17=00 @16 p13=20 r19=00 p13=20", "peeking TSR arms nothing"},
      {"", "@0 w16=80 w17=00 @16 r13=20 r19=00 @262159 p13=40 @262160 p13=60",
       "the next roll, 262144 cycles on, sets TOF again"},
  });
}

TEST(Timer, OutputCompare) {
  run_rules({
      {"", "@0 w12=01 w16=00 w17=10 @79 p13=20 TCMP=0 @80 p13=60 TCMP=1",
       "OCF, and OLVL on TCMP, as the counter reaches OCR $0010 at cycle 80"},
      {"", "@0 w16=00 @16 p13=20 @84 w17=14 @95 p13=20 @96 p13=60",
       "an OCRH write holds compares off until the OCRL write"},
      {"", "@0 w17=10 @16 p13=20 @80 p13=60", "an OCRL write alone holds nothing"},
      {"", "@0 w16=12 w17=34 w16=56 p16=56 p17=34 w17=78 p16=56 p17=78",
       "either byte is written without changing the other"},
      {"", "@0 w16=80 w17=00 @131087 p13=20 @131088 r13=60 w17=00 p13=20",
       "TSR read with OCF set, then the OCRL write, clears OCF"},
      {"", "@0 w16=80 w17=00 @131088 r13=60 r17=00 p13=20",
       "TSR read with OCF set, then an OCRL read, clears OCF: any access of OCRL counts"},
      {"", "@0 w16=80 w17=00 @131088 r17=00 p13=60", "an OCRL read alone leaves OCF"},
      {"", "@0 w16=80 w17=00 @131088 w17=00 p13=60", "an OCRL write alone leaves OCF"},
      {"", "@0 w16=80 w17=00 @131088 r13=60 p17=00 p13=60", "peeking OCRL clears nothing"},
      {"", "@0 w12=01 w16=00 w17=10 @80 TCMP=1 w12=00 @262223 TCMP=1 @262224 TCMP=0 p13=60",
       "a match with OCF already set copies OLVL again"},
      {"", "@0 w16=80 w17=00 @80 w16=00 w17=10 @262223 p13=20 @262224 p13=60",
       "OCR written equal to the counter matches when the counter comes round"},
  });
}

TEST(Timer, InputCapture) {
  run_rules({
      {"100 TCAP 0", "@0 w16=80 w17=00 @99 p13=20 @100 p13=A0 p14=00 p15=16",
       "a falling edge with IEDG 0: ICF, and the count at the edge ($0015) plus one"},
      {"100 TCAP 0\n200 TCAP 1", "@0 w16=80 w17=00 w12=02 @100 p13=20 @200 p13=A0 p15=2F",
       "with IEDG 1 only the rising edge captures"},
      {"100 TCAP 0\n200 TCAP 1\n300 TCAP 0\n400 TCAP 1\n500 TCAP 0",
       "@0 w16=80 w17=00 @100 r13=A0 r14=00 @300 p15=16 r15=16 p13=20 @500 p13=A0 p15=7A",
       "an ICRH read holds ICR until the ICRL read; an edge meanwhile sets only ICF"},
      {"100 TCAP 0\n200 TCAP 1\n300 TCAP 0", "@0 w16=80 w17=00 @100 r15=16 @300 p15=48",
       "an ICRL read alone holds nothing"},
      {"100 TCAP 0", "@0 w16=80 w17=00 @100 r13=A0 r15=16 p13=20",
       "TSR read with ICF set, then the ICRL read, clears ICF"},
  });
}

TEST(Timer, InterruptRequestFollowsFlagsAndEnables) {
  run_rules({
      {"", "@0 w16=80 w17=00 @16 REQ=0 w12=20 REQ=1 r13=20 r19=00 REQ=0", "TOF with TOIE"},
      {"", "@0 w17=10 @80 REQ=0 w12=40 REQ=1 r13=60 w17=10 REQ=0", "OCF with OCIE"},
      {"100 TCAP 0", "@0 w16=80 w17=00 w12=80 @99 REQ=0 @100 REQ=1", "ICF with ICIE"},
  });
}

}  // namespace
}  // namespace evm
