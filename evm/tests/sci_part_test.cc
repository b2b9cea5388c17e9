// The SCI within the part: flag rules the register scripts of sci_test.cc leave out, the
// break, STOP
// losing the character under way, and the SCI interrupt taken on its vector. At BAUD $30
// a bit is 208 bus cycles and an 8-bit frame 2080.
#include <gtest/gtest.h>

#include "core/bus.h"
#include "core/cpu05.h"
#include "peripherals/mcu.h"
#include "peripherals/sci.h"
#include "register_script.h"

namespace evm {
namespace {

using testing::FakeSciLine;
using testing::RegisterBoard;

struct Rule {
  const char* stimulus;
  const char* script;
  const char* why;
};

TEST(SciPart, FlagAndPinRules) {
  const Rule rules[] = {
      {"", "@0 w0D=30 w0F=04 IN=5A @2080 p10=E0 p11=5A r11=5A p10=E0 r10=E0 r11=5A p10=C0",
       "peeks (the monitor's md) arm nothing: only the CPU's SCSR read does"},
      {"",
       "@0 w0D=30 w0F=04 IN=01 @3000 r10=E0 r11=01 IN=02 @5079 p10=C0 @5080 p10=E0 @7159 "
       "p10=E0 @7160 p10=F0",
       "a byte that starts before the idle frame is over puts IDLE off until a frame after it"},
      {"10 PD1 0",
       "@0 w0D=30 w0F=08 r10=C0 w11=0F @2500 w0F=00 @3200 PD1=0 @3952 PD1=1 @4159 "
       "PD1=1 @4160 PD1=0 OUT=0F p10=C0",
       "TE cleared within a character: it goes out whole, then PD1 is an input again"},
      {"",
       "@0 w0D=30 w0F=09 @2079 PD1=1 @2080 PD1=0 @4200 PD1=0 w0F=08 @6239 PD1=0 @6240 "
       "PD1=1 r10=C0 w11=00 @6447 PD1=1 @6448 PD1=0 @8527 OUT=- @8528 OUT=00",
       "SBK: break frames of 0s after the idle frame until it is cleared, then one bit of 1, "
       "then the byte written meanwhile"},
      {"",
       "@0 w0D=30 w0F=08 @3000 PD1=1 w0F=09 PD1=0 @5000 PD1=0 w0F=08 @5079 PD1=0 @5080 "
       "PD1=1 @5288 PD1=1 OUT=-",
       "SBK set while the transmitter is idle starts a break at once"},
  };
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.why);
    RegisterBoard board(rule.stimulus);
    board.run(rule.script);
  }
}

// STOP at 2500: the character the transmitter began at 2080 is lost, and a frame that ends
// within the STOP is not received; after it the SCI goes on.
TEST(SciPart, StopLosesTheCharactersUnderWay) {
  RegisterBoard board("");
  board.run("@0 w0D=30 w0F=0C r10=C0 w11=41 @1000 IN=01 @2500");
  board.io.stop_clocks(board.clock);
  board.run("@2600 PD1=1 @10000 OUT=- p10=80");
  board.io.start_clocks(board.clock);
  board.run("@20000 OUT=- p10=80 IN=02 @22079 p10=80 @22080 p10=A0 p11=02");
}

// "lda #$24; sta SCCR2 (RIE, RE); cli; bra *" with the SCI routine "lda SCSR; lda SCDR;
// rti" at $0200: a byte from the line takes the SCI vector one frame (at BAUD $00, 160
// bus cycles) after it starts, and the routine's reads clear RDRF.
TEST(SciPart, InterruptTakesItsVector) {
  Bus bus;
  Cpu05 cpu(bus);
  Mcu mcu(bus, cpu);
  FakeSciLine line;
  mcu.io().connect_sci(&line);
  const uint8_t program[] = {0xA6, 0x24, 0xB7, 0x0F, 0x9A, 0x20, 0xFE};
  const uint8_t routine[] = {0xB6, 0x10, 0xB6, 0x11, 0x80};
  for (size_t i = 0; i < sizeof program; ++i)
    bus.write(static_cast<uint16_t>(0x100 + i), program[i]);
  for (size_t i = 0; i < sizeof routine; ++i)
    bus.write(static_cast<uint16_t>(0x200 + i), routine[i]);
  bus.write(kSciVector, 0x02);
  bus.write(kSciVector + 1, 0x00);
  cpu.power_up();
  Registers regs = cpu.registers();
  regs.pc = 0x100;
  cpu.set_registers(regs);
  for (int i = 0; i < 3; ++i) mcu.step(UINT64_MAX);
  line.waiting = "B";
  mcu.io().sci_line_ready();
  const uint64_t sent = cpu.cycles();
  while (mcu.step(UINT64_MAX) != BoardStep::kInterrupt) ASSERT_LT(cpu.cycles(), sent + 400);
  EXPECT_EQ(cpu.registers().pc, 0x200);
  EXPECT_GE(cpu.cycles(), sent + 160);
  for (int i = 0; i < 3; ++i) mcu.step(UINT64_MAX);
  EXPECT_EQ(cpu.registers().pc, 0x105) << "back in the loop";
  EXPECT_EQ(mcu.io().peek(Sci::kScsr) & Sci::kRdrf, 0);
}

}  // namespace
}  // namespace evm
