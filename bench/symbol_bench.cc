// The symbol table against std::map<std::string, std::string> doing the same work, and
// the symbol file load against merely reading the same file line by line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "console/dos_text_reader.h"
#include "platform/seams.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/link/program_state.h"

namespace {

constexpr int kCount = 1'000'000;

// Short names fit in std::string's inline buffer (up to 15 characters); long ones do not,
// so std::map then follows a pointer per comparison as the tree always does.
struct NameSet {
  const char* label;
  int shortest, longest;
};
constexpr NameSet kNameSets[] = {{"names_4_to_15", 4, 15}, {"names_16_to_40", 16, 40}};

struct Symbols {
  std::vector<std::string> names;   // distinct, in random order
  std::vector<std::string> values;  // four hexadecimal digits each
};

Symbols make_symbols(const NameSet& set) {
  static const char kFirst[] = "abcdefghijklmnopqrstuvwxyz_";
  static const char kOther[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
  std::mt19937_64 generator(20240601);
  std::uniform_int_distribution<int> length(set.shortest, set.longest);
  std::unordered_set<std::string> seen;
  Symbols symbols;
  while (static_cast<int>(symbols.names.size()) < kCount) {
    std::string name(1, kFirst[generator() % (sizeof kFirst - 1)]);
    for (int n = length(generator); static_cast<int>(name.size()) < n;)
      name += kOther[generator() % (sizeof kOther - 1)];
    if (!seen.insert(name).second) continue;
    char value[8];
    std::snprintf(value, sizeof value, "%04x", static_cast<unsigned>(generator() & 0xFFFF));
    symbols.names.push_back(name);
    symbols.values.push_back(value);
  }
  return symbols;
}

const Symbols& symbols_of(int set) {
  static Symbols built[2] = {make_symbols(kNameSets[0]), make_symbols(kNameSets[1])};
  return built[set];
}

// The order in which the finds ask for the names: another random order.
std::vector<int> lookup_order() {
  std::vector<int> order(kCount);
  for (int i = 0; i < kCount; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(99));
  return order;
}

// What the symbol file reader does for each line once it has cut it.
SymbolTree* build_tree(const Symbols& symbols) {
  SymbolTree* tree = tree_create(symbol_heap_allocate, symbol_heap_release, compare_symbol_names);
  for (int i = 0; i < kCount; ++i) {
    auto* record = new (std::nothrow) SymbolRecord;
    std::strcpy(record->name, symbols.names[i].c_str());
    std::strcpy(record->value, symbols.values[i].c_str());
    void** slot = tree_insert(tree, record);
    if (*slot != record) delete record;
  }
  return tree;
}

void destroy_tree(SymbolTree* tree) {
  for (void** slot = tree_next(tree, nullptr); slot; slot = tree_next(tree, slot))
    delete static_cast<SymbolRecord*>(*slot);
  tree_clear(tree);
  symbol_heap_release(tree, sizeof(SymbolTree));
}

using NameMap = std::map<std::string, std::string>;

NameMap* build_map(const Symbols& symbols) {
  auto* map = new NameMap;
  for (int i = 0; i < kCount; ++i) map->emplace(symbols.names[i], symbols.values[i]);
  return map;
}

void insert_tree(benchmark::State& state, int set) {
  const Symbols& symbols = symbols_of(set);
  for (auto _ : state) {
    SymbolTree* tree = build_tree(symbols);
    state.PauseTiming();
    destroy_tree(tree);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void insert_map(benchmark::State& state, int set) {
  const Symbols& symbols = symbols_of(set);
  for (auto _ : state) {
    NameMap* map = build_map(symbols);
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void find_tree(benchmark::State& state, int set) {
  const Symbols& symbols = symbols_of(set);
  SymbolTree* tree = build_tree(symbols);
  // A look-up passes a record holding the wanted name; built beforehand, as the map's
  // keys are.
  std::vector<SymbolRecord> keys(kCount);
  std::vector<int> order = lookup_order();
  for (int i = 0; i < kCount; ++i) std::strcpy(keys[i].name, symbols.names[order[i]].c_str());
  for (auto _ : state) {
    size_t found = 0;
    for (const SymbolRecord& key : keys) found += tree_find(tree, &key) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  destroy_tree(tree);
}

void find_map(benchmark::State& state, int set) {
  const Symbols& symbols = symbols_of(set);
  NameMap* map = build_map(symbols);
  std::vector<std::string> keys(kCount);
  std::vector<int> order = lookup_order();
  for (int i = 0; i < kCount; ++i) keys[i] = symbols.names[order[i]];
  for (auto _ : state) {
    size_t found = 0;
    for (const std::string& key : keys) found += map->find(key) != map->end();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  delete map;
}

// The walk reads each symbol's name and value, as the whr listing does.
void walk_tree(benchmark::State& state, int set) {
  SymbolTree* tree = build_tree(symbols_of(set));
  for (auto _ : state) {
    size_t sum = 0;
    for (void** slot = tree_next(tree, nullptr); slot; slot = tree_next(tree, slot)) {
      const auto* record = static_cast<const SymbolRecord*>(*slot);
      sum += static_cast<unsigned char>(record->name[0]) +
             static_cast<unsigned char>(record->value[0]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  destroy_tree(tree);
}

void walk_map(benchmark::State& state, int set) {
  NameMap* map = build_map(symbols_of(set));
  for (auto _ : state) {
    size_t sum = 0;
    for (const auto& [name, value] : *map)
      sum += static_cast<unsigned char>(name[0]) + static_cast<unsigned char>(value[0]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  delete map;
}

// A symbol file of kCount lines as a DOS assembler writes one: mixed-case names, CR LF.
struct SymbolFile {
  const char* label;
  bool sorted;
  std::string path;
};
SymbolFile symbol_files[] = {{"file_in_random_order", false, ""}, {"file_in_name_order", true, ""}};

std::string write_symbol_file(const SymbolFile& file) {
  const Symbols& symbols = symbols_of(0);
  std::vector<int> order(kCount);
  for (int i = 0; i < kCount; ++i) order[i] = i;
  if (file.sorted)
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return symbols.names[a] < symbols.names[b]; });
  std::string path = (std::filesystem::temp_directory_path() /
                      ("vok_symbol_bench_" + std::string(file.label) + ".sym"))
                         .string();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  for (int i : order) {
    std::string name = symbols.names[i];
    if (i % 3 == 0) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    std::fprintf(out, "%s %s\r\n", name.c_str(), symbols.values[i].c_str());
  }
  std::fclose(out);
  return path;
}

// Written on first use, so that the table benchmarks alone need no file.
const std::string& path_of(SymbolFile* file) {
  if (file->path.empty()) file->path = write_symbol_file(*file);
  return file->path;
}

// A console with nobody at it, for the load: it looks at the keyboard between lines for
// a Ctrl-C, and would write to the screen if it ended early.
class NobodyAtTheConsole : public KeySource, public ConsoleSink {
 public:
  bool key_available() override { return false; }
  int take_key() override { return 0; }
  void write(int, const char*, size_t) override {}
  void flush() override {}
};

void load_file(benchmark::State& state, SymbolFile* file) {
  static NobodyAtTheConsole console;
  seams().keys = &console;
  seams().console = &console;
  std::snprintf(symbol_file_name, sizeof symbol_file_name, "%s", path_of(file).c_str());
  std::strcpy(symbol_format, "A");
  for (auto _ : state) {
    symbols_load();
    state.PauseTiming();
    symbols_discard();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void read_file(benchmark::State& state, SymbolFile* file) {
  char line[256];
  for (auto _ : state) {
    DosTextReader reader;
    reader.open(path_of(file).c_str());
    size_t lines = 0;
    while (reader.read_line(line, sizeof line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void read_file_fgets(benchmark::State& state, SymbolFile* file) {
  char line[256];
  for (auto _ : state) {
    std::FILE* in = std::fopen(path_of(file).c_str(), "r");
    size_t lines = 0;
    while (std::fgets(line, sizeof line, in)) ++lines;
    std::fclose(in);
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Keeps each run's time so that the pairs can be set side by side at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    auto found = times_.find(name);
    return found == times_.end() ? 0 : found->second;
  }
  void ratio(const std::string& what, const std::string& slower, const std::string& faster,
             const char* goal) const {
    double a = time(slower), b = time(faster);
    if (a <= 0 || b <= 0) return;
    std::printf("%-44s %9.1f ms vs %9.1f ms  ratio %5.2f  (goal %s)\n", what.c_str(), a, b, a / b,
                goal);
  }

 private:
  std::map<std::string, double> times_;
};

// A second for each measurement; a moment with VOK_BENCH_BRIEF (the CI's run).
double measure_seconds() { return std::getenv("VOK_BENCH_BRIEF") ? 0.01 : 1.0; }

void register_benchmarks() {
  for (int set = 0; set < 2; ++set) {
    std::string label = kNameSets[set].label;
    struct Pair {
      const char* operation;
      void (*tree)(benchmark::State&, int);
      void (*map)(benchmark::State&, int);
    };
    for (const Pair& pair :
         {Pair{"insert", insert_tree, insert_map}, Pair{"find", find_tree, find_map},
          Pair{"walk", walk_tree, walk_map}}) {
      for (bool tree : {true, false}) {
        std::string name = std::string(pair.operation) + (tree ? "/tree/" : "/std_map/") + label;
        benchmark::RegisterBenchmark(name.c_str(), tree ? pair.tree : pair.map, set)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(measure_seconds());
      }
    }
  }
  for (SymbolFile& file : symbol_files) {
    std::string label = file.label;
    // Warmed up: the reload that follows a discard is what the program does again and
    // again, and the first run would measure the heap the name generation left behind.
    benchmark::RegisterBenchmark(("load/" + label).c_str(), load_file, &file)
        ->Unit(benchmark::kMillisecond)
        ->MinWarmUpTime(measure_seconds())
        ->MinTime(measure_seconds());
    benchmark::RegisterBenchmark(("read_lines/" + label).c_str(), read_file, &file)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(measure_seconds());
    benchmark::RegisterBenchmark(("read_lines_fgets/" + label).c_str(), read_file_fgets, &file)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(measure_seconds());
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  register_benchmarks();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nSummary (1 000 000 symbols; first time over second):\n");
  for (const NameSet& set : kNameSets) {
    std::string label = set.label;
    reporter.ratio("insert, tree / std::map, " + label, "insert/tree/" + label,
                   "insert/std_map/" + label, "<= 1.5");
    reporter.ratio("find, tree / std::map, " + label, "find/tree/" + label, "find/std_map/" + label,
                   "<= 1");
    reporter.ratio("walk, tree / std::map, " + label, "walk/tree/" + label, "walk/std_map/" + label,
                   "<= 1");
  }
  for (const SymbolFile& file : symbol_files) {
    std::string label = file.label;
    reporter.ratio("load / read lines, " + label, "load/" + label, "read_lines/" + label, "< 3");
    reporter.ratio("load / read lines with fgets, " + label, "load/" + label,
                   "read_lines_fgets/" + label, "< 3");
  }
  for (const SymbolFile& file : symbol_files)
    if (!file.path.empty()) std::remove(file.path.c_str());
  benchmark::Shutdown();
  return 0;
}
