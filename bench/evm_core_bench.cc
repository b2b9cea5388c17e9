// Emulated instructions per second: the CPU05 core stepping a loop of common instructions,
// and the same loop run by the monitor's run control with five breakpoints set (never hit),
// as g runs a program. The goal is at least 50 million a second. The core recording its
// coverage (evmsim --coverage) must keep at least 0.7 of the speed without.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "core/bus.h"
#include "core/cpu05.h"
#include "core/execution_record.h"
#include "monitor/run_control.h"

namespace {

constexpr int64_t kStepsPerIteration = 10'000'000;

// loop: LDA $80; ADD #$01; STA $80; LDX $81; INCX; STX $81; BRSET 0,$80,next;
// next: JSR sub; BNE loop; BRA loop; sub: LSRA; ROLA; RTS
void load_loop(evm::Bus& bus) {
  uint16_t at = 0x0100;
  for (uint8_t byte : {0xB6, 0x80, 0xAB, 0x01, 0xB7, 0x80, 0xBE, 0x81, 0x5C, 0xBF,
                       0x81, 0x00, 0x80, 0x00, 0xBD, 0x40, 0x26, 0xEE, 0x20, 0xEC}) {
    bus.write(at++, byte);
  }
  at = 0x0040;
  for (uint8_t byte : {0x44, 0x49, 0x81}) bus.write(at++, byte);
}

void BM_CoreStep(benchmark::State& state) {
  evm::Bus bus;
  evm::Cpu05 cpu(bus);
  cpu.power_up();
  load_loop(bus);
  int64_t steps = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < kStepsPerIteration; ++i) {
      if (cpu.step() != evm::StepResult::kOk) state.SkipWithError("the loop stopped");
    }
    steps += kStepsPerIteration;
  }
  benchmark::DoNotOptimize(cpu.registers());
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["cycles/instruction"] =
      static_cast<double>(cpu.cycles()) / static_cast<double>(steps);
}
BENCHMARK(BM_CoreStep)->Unit(benchmark::kMillisecond);

// Seconds that kStepsPerIteration steps of cpu take.
double seconds_stepping(evm::Cpu05& cpu, benchmark::State& state) {
  const auto began = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < kStepsPerIteration; ++i) {
    if (cpu.step() != evm::StepResult::kOk) state.SkipWithError("the loop stopped");
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The same loop with a record attached, and in each iteration without it too, so that
// the two speeds are measured side by side and their ratio printed.
void BM_CoreStepRecorded(benchmark::State& state) {
  evm::Bus bus;
  evm::Cpu05 cpu(bus);
  cpu.power_up();
  load_loop(bus);
  auto record = std::make_unique<evm::ExecutionRecord>();
  double with = 0;
  double without = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    cpu.record_into(nullptr);
    without += seconds_stepping(cpu, state);
    cpu.record_into(record.get());
    with += seconds_stepping(cpu, state);
    steps += kStepsPerIteration;
  }
  if (record->instruction(0x0100).count == 0) state.SkipWithError("nothing was recorded");
  state.counters["instructions/s"] = static_cast<double>(steps) / with;
  state.counters["unrecorded instructions/s"] = static_cast<double>(steps) / without;
  state.counters["speed ratio"] = without / with;
}
BENCHMARK(BM_CoreStepRecorded)->Unit(benchmark::kMillisecond);

void BM_MonitorRun(benchmark::State& state) {
  evm::Bus bus;
  evm::Cpu05 cpu(bus);
  cpu.power_up();
  load_loop(bus);
  evm::Breakpoints breakpoints;
  for (uint16_t address : {0x0200, 0x0300, 0x0400, 0x0500, 0x0600}) breakpoints.add(address);
  evm::Mcu mcu(bus, cpu);
  evm::RunControl run(mcu, bus, breakpoints);
  std::string out;
  int64_t steps = 0;
  for (auto _ : state) {
    run.start_run(1);
    for (int64_t done = 0; done < kStepsPerIteration; done += 100'000)
      run.run_slice(100'000, UINT64_MAX, out);
    steps += kStepsPerIteration;
  }
  if (!out.empty()) state.SkipWithError("the run stopped");
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MonitorRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
