// How long one symbolic-mode line takes from Enter to the bytes queued for the EVM, with
// 1 000 000 symbols loaded: the dispatch, the look-up, the offset and the send.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "console/keys.h"
#include "platform/serial_kit.h"
#include "support/fake_seams.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/line_editor.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/symbolic_mode.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

constexpr int kSymbolCount = 1'000'000;

// Spreads the looked-up names over the whole table so that the caches do not hold the path.
int scattered_index(int64_t i) { return static_cast<int>((i * 7919) % kSymbolCount); }

void symbol_name(int index, char* out, size_t size) {
  std::snprintf(out, size, "label_%07d", index);
}

// The million symbols as a file, loaded as the program loads one.
struct LoadedTable {
  LoadedTable() {
    const std::string path =
        (std::filesystem::temp_directory_path() / "vok_symbolic_bench.sym").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    for (int i = 0; i < kSymbolCount; ++i) std::fprintf(out, "label_%07d %04x\n", i, i & 0xFFFF);
    std::fclose(out);
    std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", path.c_str());
    std::snprintf(symbol_format, sizeof symbol_format, "A");
    symbols_load();
    std::remove(path.c_str());
  }
};

// One set of fakes and one loaded table for every benchmark of the run.
FakeSeams& fakes() {
  static FakeSeams* seams = [] {
    auto* s = new FakeSeams;
    static LoadedTable table;
    link_open();
    return s;
  }();
  return *seams;
}

void drain() {
  evm_port->flush_transmit();
  benchmark::DoNotOptimize(fakes().device()->sent().data());
  fakes().device()->sent().clear();
  fakes().console.clear();
}

void BM_LineResolvedAndSent(benchmark::State& state) {
  fakes();
  char name[32];
  int64_t i = 0;
  for (auto _ : state) {
    symbol_name(scattered_index(i++), name, sizeof name);
    line_cursor = std::snprintf(command_line, sizeof command_line, "g %s+10", name);
    dispatch_command_line();
    line_cursor = 0;
    drain();  // the bytes reach the fake EVM, then the fakes forget them
  }
  state.SetLabel("1 000 000 symbols");
}
BENCHMARK(BM_LineResolvedAndSent)->Unit(benchmark::kMicrosecond);

void BM_ExpressionOnly(benchmark::State& state) {
  fakes();
  char name[32];
  char text[64];
  char out[kAddressTextSize];
  char error[kErrorTextSize];
  int64_t i = 0;
  for (auto _ : state) {
    symbol_name(scattered_index(i++), name, sizeof name);
    std::snprintf(text, sizeof text, "%s+10", name);
    benchmark::DoNotOptimize(resolve_expression(text, out, error));
  }
}
BENCHMARK(BM_ExpressionOnly)->Unit(benchmark::kMicrosecond);

// The whole path through the loop: the typed keys, their echo, Enter, the dispatch.
void BM_TypedLineThroughTheLoop(benchmark::State& state) {
  fakes();
  char name[32];
  int64_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    drain();
    symbol_name(scattered_index(i++), name, sizeof name);
    fakes().keys.type(std::string("g ") + name + "+10\r");
    fakes().keys.push(CNTL_X);
    state.ResumeTiming();
    symbolic_loop();
    evm_port->flush_transmit();
    benchmark::DoNotOptimize(fakes().device()->sent().data());
  }
}
BENCHMARK(BM_TypedLineThroughTheLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
