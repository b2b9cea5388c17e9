// The stimulus file: each line's change at its board time, and the first bad line named.
#include "peripherals/stimulus.h"

#include <gtest/gtest.h>

#include <vector>

#include "peripherals/pins.h"

namespace evm {
namespace {

// Runs stimulus text through parse_stimulus and checks the list of timed pin changes it gives
// back. Both tests walk a table: the first holds texts that must parse, each with its clock and
// exact events, and the second holds texts that must fail, each with its exact message. Every row
// gets a fresh event list and error string, so nothing carries over from one row to the next.
TEST(Stimulus, ReadsTimesInCyclesAndMicrosecondsAbsoluteOrAfterTheLineBefore) {
  struct Case {
    const char* text;
    unsigned clock_hz;
    std::vector<StimulusEvent> events;
    const char* why;
  };
  // Times come out in bus cycles whatever unit the text uses: 250us at 2 MHz is 250 * 2 = 500, and
  // 1us at 3 Hz is far below one cycle, so 0. A + time counts from the event before it, past
  // comments and blank lines: 140 plus 2us at 2 MHz gives 144.
  const Case cases[] = {
      {"1000 IRQ 0\n", 2000000, {{1000, pin::kIrq, false}}, "bus cycles"},
      {"250us PB3 1\r\n", 2000000, {{500, pin::kPortB + 3, true}}, "microseconds at 2 MHz, CR LF"},
      {"3us TCAP 0", 1000000, {{3, pin::kTcap, false}}, "microseconds at another clock"},
      {"1us pa0 0", 3, {{0, pin::kPortA, false}}, "a part of a cycle rounds down"},
      {"100 IRQ 0\n+50 reset\n200 RESET",
       2000000,
       {{100, pin::kIrq, false}, {150, pin::kReset, false}, {200, pin::kReset, false}},
       "a reset pulse, in either case"},
      {"# a pulse\n\n  100 IRQ 0\n+40 IRQ 1\n+2us IRQ 0\n",
       2000000,
       {{100, pin::kIrq, false}, {140, pin::kIrq, true}, {144, pin::kIrq, false}},
       "comments, blank lines, and times after the line before"},
      {"100 PD7 0\n100 PC0 0",
       2000000,
       {{100, pin::kPortD + 7, false}, {100, pin::kPortC, false}},
       "two changes at one time"},
  };
  for (const Case& c : cases) {
    std::vector<StimulusEvent> events;
    std::string error;
    EXPECT_TRUE(parse_stimulus(c.text, c.clock_hz, &events, &error)) << c.why << ": " << error;
    EXPECT_EQ(events, c.events) << c.why;
  }
}

// Messages are compared whole, so a change of wording in the parser has to be made here too.
// Comment lines count towards the line number, as the PD6 row shows.
TEST(Stimulus, NamesTheFirstBadLineAndKeepsNothing) {
  struct Case {
    // A std::string and not a const char*, because the last row's text and message are built at
    // run time.
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"100 IRQ 0\n50 IRQ 1", "line 2: time 50 is before the line above"},
      {"# ok\n100 PD6 0",
       "line 2: no input pin PD6 (PA0-PA7, PB0-PB7, PC0-PC7, PD0-PD5, PD7, IRQ, TCAP)"},
      {"100 TCMP 1",
       "line 1: no input pin TCMP (PA0-PA7, PB0-PB7, PC0-PC7, PD0-PD5, PD7, IRQ, TCAP)"},
      {"100 IRQ low", "line 1: bad level low (0 or 1)"},
      {"1ms IRQ 0", "line 1: bad time 1ms (bus cycles, or microseconds ending in us)"},
      {"-5 IRQ 0", "line 1: bad time -5 (bus cycles, or microseconds ending in us)"},
      {"100 IRQ", "line 1: expected TIME PIN LEVEL"},
      {"100 IRQ 0 1", "line 1: expected TIME PIN LEVEL"},
      {"100 reset 0", "line 1: expected TIME reset"},
      {"100000000000000000000 IRQ 0",
       "line 1: bad time 100000000000000000000 (bus cycles, or microseconds ending in us)"},
      // A token is quoted escaped, and cut: the terminal that shows the message acts on
      // no sequence of the file's, and a token of megabytes makes no such message.
      {"100 \x1b]0;pwned\x07\\ 0",
       "line 1: no input pin \\x1B]0;pwned\\x07\\\\ (PA0-PA7, PB0-PB7, PC0-PC7, PD0-PD5, PD7, "
       "IRQ, TCAP)"},
      {"100 IRQ " + std::string(10 * 1000 * 1000, '\x9b'), "line 1: bad level " +
                                                               [] {
                                                                 std::string shown;
                                                                 // 40 of the ten million bytes are shown, each as a
                                                                 // four-character escape, and the dots mark the cut.
                                                                 for (int i = 0; i < 40; ++i)
                                                                   shown += "\\x9B";
                                                                 return shown;
                                                               }() +
                                                               "... (0 or 1)"},
  };
  for (const Case& c : cases) {
    std::vector<StimulusEvent> events;
    std::string error;
    // The clock has no bearing on these rows, since none of them gives a time in microseconds.
    EXPECT_FALSE(parse_stimulus(c.text, 2000000, &events, &error)) << c.text;
    EXPECT_EQ(error, c.error);
    // Several rows have a good line before the bad one or a valid time in the bad line itself;
    // none of it may be left in the list.
    EXPECT_TRUE(events.empty()) << c.text;
  }
}

}  // namespace
}  // namespace evm
