// evmsim's ROM monitor on raw serial byte streams: every byte is taken as the line server
// takes it and the output is sent as fast as it is queued. Two marks per byte at the end
// of the input say whether a run gets a slice after it (a slice is up to 100000
// instructions, too slow to give after every byte) and whether 300 ms of quiet follow,
// so the quiet time after a load error passes too.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/bus.h"
#include "core/cpu05.h"
#include "fuzz_support.h"
#include "monitor/monitor.h"

namespace {

constexpr int kSlicesAtEnd = 2;

void send_all(evm::Monitor& monitor) { monitor.consume_output(monitor.pending_output().size()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  std::string bytes = provider.ConsumeRandomLengthString(size);
  auto board = std::make_unique<evm::Bus>();  // 64 KB: not on the stack
  evm::Cpu05 cpu(*board);
  cpu.power_up();
  evm::Mcu mcu(*board, cpu);
  evm::Monitor monitor(*board, mcu);
  evm::Monitor::Clock::time_point now{};
  for (char c : bytes) {
    now += std::chrono::milliseconds(1);
    monitor.receive(static_cast<uint8_t>(c), now);
    if (provider.ConsumeBool() && monitor.wants_to_run()) monitor.run_slice();
    send_all(monitor);
    if (provider.ConsumeBool()) {
      now += std::chrono::milliseconds(300);
      if (auto deadline = monitor.deadline(); deadline && *deadline <= now) monitor.on_time(now);
      send_all(monitor);
    }
  }
  for (int i = 0; i < kSlicesAtEnd && monitor.wants_to_run(); ++i) {
    monitor.run_slice();
    send_all(monitor);
  }
  now += std::chrono::seconds(1);
  monitor.on_time(now);
  send_all(monitor);
  return 0;
}
