// How fast the board's md lines go from the link to the console in symbolic mode, with
// a symbol every 0x40 bytes shown beside each line's address: the work vok does for each
// byte between its read and its write, through the in-memory seams. The rate against
// cat on real pseudo-terminals is in terminal_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/fake_seams.h"
#include "symbolic/board_output.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/link/board_run.h"
#include "terminal/link/program_state.h"

namespace {

// 1024 symbols, SYM0000 at $0000 and one every 0x40 bytes after it.
void load_symbols() {
  const std::string path =
      (std::filesystem::temp_directory_path() / "vok_board_display_bench.sym").string();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  for (unsigned value = 0; value < 0x10000; value += 0x40)
    std::fprintf(out, "SYM%04X %04x\n", value, value);
  std::fclose(out);
  std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", path.c_str());
  std::snprintf(symbol_format, sizeof symbol_format, "A");
  symbols_load();
  std::remove(path.c_str());
}

// md lines as the board sends them, from $0000 on, about `size` bytes of them.
std::string dump_lines(size_t size) {
  std::string data;
  char line[80];
  for (unsigned address = 0; data.size() < size; address = (address + 16) & 0xFFFF) {
    int n = std::snprintf(line, sizeof line, "%04X", address);
    for (unsigned i = 0; i < 16; ++i)
      n += std::snprintf(line + n, sizeof line - n, " %02X", (address + i * 7) & 0xFF);
    std::snprintf(line + n, sizeof line - n, "\r\n");
    data += line;
  }
  return data;
}

void BM_MdLinesShownWithSymbols(benchmark::State& state) {
  FakeSeams fakes;
  load_symbols();
  show_symbols_in_answers(true);
  const std::string data = dump_lines(64 * 1024);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  // As the link hands them on: a read's worth at a time.
  constexpr size_t kRead = 4095;
  for (auto _ : state) {
    for (size_t at = 0; at < data.size(); at += kRead) {
      size_t n = std::min(kRead, data.size() - at);
      board_run_take(bytes + at, n);
      show_board_text(bytes + at, n);
    }
    benchmark::DoNotOptimize(fakes.console.text().data());
    fakes.console.clear();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.SetLabel("1024 symbols, the board's bytes");
}
BENCHMARK(BM_MdLinesShownWithSymbols)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
