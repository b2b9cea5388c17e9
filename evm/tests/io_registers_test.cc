// The ports, the plain registers and the IRQ line, each rule a script of accesses at their
// bus cycles (register_script.h).
#include <gtest/gtest.h>

#include "register_script.h"

namespace evm {
namespace {

using testing::RegisterBoard;

// A rule is one scenario for one board: the mask options, a stimulus of pin changes at given
// cycles, and a script run against them. In a script @N moves on to bus cycle N, wAA=VV writes a
// register and pAA=VV states the value expected there.
struct IoRule {
  IoOptions options;
  const char* stimulus;
  const char* script;
  const char* why;
};

// The reason text goes into the trace, so a failure inside the script names the rule that broke.
void run_rules(std::initializer_list<IoRule> rules) {
  for (const IoRule& rule : rules) {
    SCOPED_TRACE(rule.why);
    // Each rule gets a new board, so latches, directions and pending requests do not carry over
    // and rules can be reordered.
    RegisterBoard board(rule.stimulus, rule.options);
    board.run(rule.script);
  }
}

// In the second rule direction $0F makes the low four bits outputs: port A then reads 5 from the
// latch $A5 and F from the undriven pins.
TEST(IoRegisters, Ports) {
  run_rules({
      {{},
       "",
       "@0 p00=FF p01=FF p02=FF p04=00 p05=00 p06=00",
       "every pin an input at reset, high until driven"},
      {{},
       "",
       "@0 w00=A5 p00=FF w04=0F p00=F5 w04=FF p00=A5",
       "a write reaches the latch of an input; the pin shows it once an output"},
      {{},
       "10 PC7 0\n20 PC0 0",
       "@10 p02=7F @20 p02=7E w06=01 w02=01 p02=7F",
       "an input bit reads the pin, an output bit its latch"},
      {{},
       "30 PD7 0",
       "@0 p03=BF w03=00 p03=BF w07=FF p07=00 p03=BF @30 p03=3F",
       "port D: input only, no direction register, PD6 reads 0"},
      {{},
       "",
       "@0 w05=01 PB0=0 w01=01 PB0=1 w05=00 PB0=1 w01=00 PB0=1",
       "an output pin's level is its latch, an input's the outside level"},
  });
}

// The values written to the unused addresses are nonzero, so an address that kept one would not
// read 0.
TEST(IoRegisters, PlainAndUnusedAddresses) {
  run_rules({
      {{},
       "",
       "@0 p0A=04 p0B=00 p0D=00 p0F=00 p10=C0 w0D=30 p0D=30 w1E=05 p1E=05",
       "the SCI's reset values; the SPI and COP registers are bytes"},
      {{},
       "",
       "@0 w08=55 w09=55 w1C=55 w1F=55 p08=00 p09=00 p1C=00 p1F=00",
       "unused addresses read 0 and ignore writes"},
  });
}

// In the sixth rule the latch is set before the direction. The other order would drive PB0 low
// first, since its latch starts at 0, and raise the request too early.
TEST(IoRegisters, IrqLine) {
  const IoOptions level{true, 0x00};
  const IoOptions pb0{false, 0x01};
  run_rules({
      {{},
       "100 IRQ 0\n200 IRQ 1",
       "@99 REQ=0 @100 REQ=1 @200 REQ=1",
       "a falling edge sets the latch, which outlasts the low pin"},
      {{},
       "100 IRQ 0",
       "@100 REQ=1 TAKE=1 REQ=0 @500 REQ=0",
       "edge only: taking the vector clears the latch, a low level asks no more"},
      {{},
       "100 IRQ 0\n150 IRQ 1\n200 IRQ 0",
       "@100 TAKE=1 REQ=0 @200 REQ=1",
       "an edge within the routine is latched for after it"},
      {level, "100 IRQ 0\n300 IRQ 1", "@100 TAKE=1 REQ=1 @299 REQ=1 @300 REQ=0",
       "edge and level: the low line keeps asking"},
      {pb0, "100 PB1 0\n200 PB0 0", "@100 REQ=0 @200 REQ=1",
       "a port B pin of the mask option interrupts, the others do not"},
      {pb0, "", "@0 w01=01 w05=01 REQ=0 w01=00 REQ=1",
       "an interrupting port B pin driven low as an output asks too"},
      {pb0, "100 IRQ 0\n200 IRQ 1\n300 PB0 0", "@0 LINE=0 @100 LINE=1 @200 LINE=0 @300 LINE=1",
       "BIL and BIH see the IRQ pin and the interrupting port B pins"},
  });
}

}  // namespace
}  // namespace evm
