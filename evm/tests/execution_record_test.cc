// The core's record of a run: counts and cycles per instruction, branch outcomes, calls
// timed to their RTS, interrupt entries timed to their RTI, and nothing without a record.
#include "core/execution_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "core/bus.h"
#include "core/cpu05.h"

namespace evm {
namespace {

// 0100 LDX #2; 0102 BSR HALF; 0104 DECX; 0105 BNE 0102; 0107 SWI; 010A HALF: LSRA; RTS
// 0200 TIMER: INCA; 0201 RTI (through the vector at $1FF8)
class RecordedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    put(0x0100, {0xAE, 0x02, 0xAD, 0x06, 0x5A, 0x26, 0xFB, 0x83});
    put(0x010A, {0x44, 0x81});
    put(0x0200, {0x4C, 0x80});
    put(0x1FF8, {0x02, 0x00});
    cpu.power_up();
    cpu.record_into(record.get());
  }
  void put(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) bus.write(at++, byte);
  }
  // Steps until SWI.
  void run_to_swi() {
    for (int i = 0; i < 100; ++i)
      if (cpu.step() == StepResult::kSwi) return;
    FAIL() << "no SWI";
  }

  Bus bus;
  Cpu05 cpu{bus};
  std::unique_ptr<ExecutionRecord> record = std::make_unique<ExecutionRecord>();
};

TEST_F(RecordedRun, CountsEachInstructionWithItsCycles) {
  run_to_swi();
  struct Row {
    uint16_t at;
    uint64_t count, cycles, taken, not_taken;
  };
  for (const Row& row : std::initializer_list<Row>{
           {0x0100, 1, 2, 0, 0},   // LDX #
           {0x0102, 2, 12, 0, 0},  // BSR: a call, not a branch
           {0x0104, 2, 6, 0, 0},   // DECX
           {0x0105, 2, 6, 1, 1},   // BNE: taken once, then falls through
           {0x0107, 1, 10, 0, 0},  // SWI
           {0x010A, 2, 6, 0, 0},   // LSRA
           {0x010B, 2, 12, 0, 0},  // RTS
           {0x0108, 0, 0, 0, 0},   // never reached
       }) {
    const ExecutionRecord::Instruction seen = record->instruction(row.at);
    EXPECT_EQ(seen.count, row.count) << std::hex << row.at;
    EXPECT_EQ(seen.cycles, row.cycles) << std::hex << row.at;
    EXPECT_EQ(seen.taken, row.taken) << std::hex << row.at;
    EXPECT_EQ(seen.not_taken, row.not_taken) << std::hex << row.at;
  }
  // Each call is timed from after the BSR to the end of the RTS: LSRA 3 + RTS 6.
  EXPECT_EQ(record->routine(0x010A).calls, 2u);
  EXPECT_EQ(record->routine(0x010A).cycles, 18u);
}

TEST_F(RecordedRun, TimesAnInterruptFromItsEntryToItsRti) {
  cpu.take_interrupt(0x1FF8);
  ASSERT_EQ(cpu.step(), StepResult::kOk);
  ASSERT_EQ(cpu.step(), StepResult::kOk);
  EXPECT_EQ(cpu.registers().pc, 0x0100);
  const ExecutionRecord::Vector& timer = record->vector((0x1FF8 - 0x1FF0) / 2);
  EXPECT_EQ(timer.routine, 0x0200);
  EXPECT_EQ(timer.entries, 1u);
  EXPECT_EQ(timer.entry_cycles, kInterruptEntryCycles);
  EXPECT_EQ(timer.cycles, kInterruptEntryCycles + 3 + 9);
  EXPECT_EQ(timer.longest, kInterruptEntryCycles + 3 + 9);
}

TEST_F(RecordedRun, AnInterruptInsideACallIsNotTheCallsTime) {
  ASSERT_EQ(cpu.step(), StepResult::kOk);  // LDX
  ASSERT_EQ(cpu.step(), StepResult::kOk);  // BSR
  cpu.take_interrupt(0x1FF8);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(cpu.step(), StepResult::kOk);  // INCA RTI LSRA RTS
  EXPECT_EQ(cpu.registers().pc, 0x0104);
  EXPECT_EQ(record->routine(0x010A).cycles, 9u);
}

TEST_F(RecordedRun, NothingIsCountedWithoutARecord) {
  cpu.record_into(nullptr);
  run_to_swi();
  cpu.take_interrupt(0x1FF8);
  EXPECT_EQ(record->instruction(0x0100).count, 0u);
  EXPECT_EQ(record->routine(0x010A).calls, 0u);
  EXPECT_EQ(record->vector(4).entries, 0u);
}

}  // namespace
}  // namespace evm
