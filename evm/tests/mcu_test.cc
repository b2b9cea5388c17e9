// The part as a whole: interrupts taken between instructions by priority when I is clear,
// their entry, WAIT and STOP, with programs run against the stimulus. Cycle counts are
// written out from the instruction table: BRA 3, CLI 2, NOP 2, INC dir 5, RTI 9, WAIT
// and STOP 2, and 10 for taking an interrupt.
#include "peripherals/mcu.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace evm {
namespace {

// The IRQ routine at $0200 and the timer's at $0300 count their runs at $80 and $81.
constexpr std::initializer_list<uint8_t> kCountIrq = {0x3C, 0x80, 0x80};    // INC $80; RTI
constexpr std::initializer_list<uint8_t> kCountTimer = {0x3C, 0x81, 0x80};  // INC $81; RTI

struct Part {
  std::unique_ptr<Bus> bus = std::make_unique<Bus>();
  Cpu05 cpu{*bus};
  Mcu mcu;

  Part(std::initializer_list<uint8_t> program, const char* stimulus, IoOptions options = {})
      : mcu(*bus, cpu, options) {
    cpu.power_up();
    poke(0x0100, program);
    poke(0x0200, kCountIrq);
    poke(0x0300, kCountTimer);
    poke(0x1FF8, {0x03, 0x00, 0x02, 0x00});  // the timer's vector, then IRQ's
    std::vector<StimulusEvent> events;
    std::string error;
    EXPECT_TRUE(parse_stimulus(stimulus, 2000000, &events, &error)) << error;
    mcu.io().set_stimulus(std::move(events));
  }

  void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) bus->write(address++, byte);
  }
  uint8_t peek(uint16_t address) const { return bus->peek(address); }

  // Steps until the board's time reaches cycle; the last step's result.
  BoardStep run_to(uint64_t cycle) {
    BoardStep step = BoardStep::kExecuted;
    while (cpu.cycles() < cycle) {
      step = mcu.step(cycle);
      if (step == BoardStep::kSleepsForever || step == BoardStep::kSwi) break;
    }
    return step;
  }
  // Steps until the PC is at address; the board's time then.
  uint64_t run_until_pc(uint16_t address, uint64_t limit) {
    while (cpu.registers().pc != address && cpu.cycles() < limit) mcu.step(limit);
    return cpu.cycles();
  }
};

constexpr std::initializer_list<uint8_t> kCliAndLoop = {0x9A, 0x20, 0xFE};  // CLI; BRA *

TEST(Mcu, IrqEdgesRunTheRoutineOncePerEdge) {
  Part part(kCliAndLoop, "1000 IRQ 0\n2000 IRQ 1\n3000 IRQ 0\n4000 IRQ 1");
  part.run_to(10000);
  EXPECT_EQ(part.peek(0x80), 2) << "two falling edges, however long the pin stays low";
}

TEST(Mcu, AnIrqLevelHeldLowRepeatsTheRoutineWithTheLevelOption) {
  // The loop's boundaries fall at 2 + 3k: the first after the edge at 1000 is 1001. Each
  // round is 10 + 5 + 9 = 24 cycles, taken again at once while the pin is low: rounds
  // start at 1001 + 24j up to 1985, and the pin is high at the next, 2009.
  Part part(kCliAndLoop, "1000 IRQ 0\n2000 IRQ 1", IoOptions{true, 0x00});
  EXPECT_EQ(part.run_until_pc(0x0200, 5000), 1011u) << "entry from 1001, 10 cycles";
  part.run_to(10000);
  EXPECT_EQ(part.peek(0x80), 42);
}

TEST(Mcu, APortBInterruptPinOfTheMaskOptionRunsTheIrqRoutine) {
  Part part(kCliAndLoop, "1000 PB3 0\n1500 PB2 0", IoOptions{false, 0x08});
  part.run_to(5000);
  EXPECT_EQ(part.peek(0x80), 1) << "PB3 interrupts, PB2 does not";
}

TEST(Mcu, InterruptsWaitWhileIIsSetAndBilReadsTheLine) {
  // BIH * loops while the line is high; I stays set from reset, so no routine runs. The
  // BIH starting at 99 has read the pin before the edge at 100; the one at 102 falls
  // through to SWI (10 cycles).
  Part part({0x2F, 0xFE, 0x83}, "100 IRQ 0");
  EXPECT_EQ(part.run_to(1000), BoardStep::kSwi);
  EXPECT_EQ(part.cpu.cycles(), 115u);
  EXPECT_EQ(part.peek(0x80), 0);
}

TEST(Mcu, EntryStacksTheFrameSetsIAndTakesTheVectorInTenCycles) {
  Part part(kCliAndLoop, "1000 IRQ 0");
  part.cpu.set_registers({0x0100, 0x11, 0x22, 0xFF, 0xE0});
  EXPECT_EQ(part.run_until_pc(0x0200, 5000), 1011u);
  EXPECT_EQ(part.cpu.registers(), (Registers{0x0200, 0x11, 0x22, 0xFA, 0xE8}));
  EXPECT_EQ(part.peek(0xFB), 0xE0) << "CC";
  EXPECT_EQ(part.peek(0xFC), 0x11) << "A";
  EXPECT_EQ(part.peek(0xFD), 0x22) << "X";
  EXPECT_EQ(part.peek(0xFE), 0x01) << "PCH";
  EXPECT_EQ(part.peek(0xFF), 0x01) << "PCL: the loop's BRA";
}

TEST(Mcu, IrqComesBeforeTheTimerWhenBothAreWaiting) {
  // TOIE set, I set: TOF (cycle 16) and the IRQ edge (20) both wait for the CLI that ends
  // at 42 (LDA 2, STA 4, 17 NOPs 34, CLI 2).
  Part part({0xA6, 0x20, 0xB7, 0x12, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D,
             0x9D, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D, 0x9D, 0x9A, 0x20, 0xFE},
            "20 IRQ 0");
  EXPECT_EQ(part.run_until_pc(0x0200, 1000), 52u) << "entry 10 after the CLI";
  EXPECT_EQ(part.run_until_pc(0x0300, 1000), 76u) << "INC 5, RTI 9, then the timer's entry";
}

// Sets OCR to $0010 (matched at cycle 80), OCIE, then WAIT; BRA back to it after each run.
constexpr std::initializer_list<uint8_t> kWaitForCompare = {
    0xA6, 0x00, 0xB7, 0x16, 0xA6, 0x10, 0xB7, 0x17,  // LDA #0 STA $16 LDA #$10 STA $17: 12
    0xA6, 0x40, 0xB7, 0x12, 0x8F, 0x20, 0xFD};       // LDA #$40 STA $12: 18; WAIT: 20

TEST(Mcu, WaitSleepsWithTheTimerRunningAndWakesOnItsInterrupt) {
  Part part(kWaitForCompare, "");
  EXPECT_EQ(part.run_to(21), BoardStep::kAsleep);
  EXPECT_TRUE(part.mcu.asleep());
  EXPECT_EQ(part.run_until_pc(0x0300, 1000), 90u) << "OCF at 80, 10 cycles of entry";
  // The routine leaves OCF set, so I clear after its RTI takes it again at once: it runs
  // while the part is awake, not once a compare.
  part.poke(0x0300, {0xB6, 0x13, 0xB6, 0x17, 0xB7, 0x17, 0x3C, 0x81, 0x80});
  part.run_to(262223);
  EXPECT_EQ(part.peek(0x81), 1) << "a routine that clears OCF runs once a compare";
  part.run_to(262300);
  EXPECT_EQ(part.peek(0x81), 2) << "the next compare, 65536 counts on";
}

TEST(Mcu, StopStopsTheTimerAndWakesOnIrqAfterTheOscillatorStarts) {
  // STOP (2 cycles) freezes the counter at $FFFC, 2 cycles into its count. The IRQ edge at
  // 1000 wakes it; the oscillator's 4064 cycles pass; the entry's 10 follow with the
  // counter running again: 12 cycles of counting in all.
  Part part({0x8E, 0x20, 0xFD}, "1000 IRQ 0");
  EXPECT_EQ(part.run_to(900), BoardStep::kAsleep);
  EXPECT_EQ(part.peek(0x18), 0xFF);
  EXPECT_EQ(part.peek(0x19), 0xFC) << "no count within STOP";
  EXPECT_EQ(part.run_until_pc(0x0200, 10000), 5074u);
  EXPECT_EQ(part.peek(0x19), 0xFF) << "three counts in 12 cycles";
  EXPECT_EQ(part.peek(0x80), 0);
}

TEST(Mcu, TheTimerDoesNotEndStopAndNothingElseCanCome) {
  Part part({0xA6, 0x20, 0xB7, 0x12, 0x8E, 0x20, 0xFD}, "");  // TOIE, STOP
  EXPECT_EQ(part.run_to(1'000'000), BoardStep::kAsleep) << "paced, time moves on to the limit";
  EXPECT_EQ(part.cpu.cycles(), 1'000'000u);
  EXPECT_TRUE(part.mcu.sleeps_forever());
  EXPECT_EQ(part.mcu.step(UINT64_MAX), BoardStep::kSleepsForever);
  EXPECT_EQ(part.cpu.cycles(), 1'000'000u) << "unpaced, the board's time stays";
  EXPECT_EQ(part.peek(0x13), 0x00) << "no TOF: the counter is stopped";
}

TEST(Mcu, ATcapEdgeWithinStopIsCapturedOnWaking) {
  // The counter stops at $FFFE (STOP ends at 8: 2 + 4 + 2); the edge at 500 captures it
  // plus one when the IRQ at 600 ends STOP.
  Part part({0xA6, 0x00, 0xB7, 0x12, 0x8E, 0x20, 0xFD}, "500 TCAP 0\n600 IRQ 0");
  part.run_to(550);
  EXPECT_EQ(part.peek(0x13) & 0x80, 0) << "no ICF within STOP";
  part.run_until_pc(0x0200, 10000);
  EXPECT_EQ(part.peek(0x13) & 0x80, 0x80);
  EXPECT_EQ(part.peek(0x14), 0xFF);
  EXPECT_EQ(part.peek(0x15), 0xFF);
}

}  // namespace
}  // namespace evm
