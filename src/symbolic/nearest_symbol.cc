#include "symbolic/nearest_symbol.h"

#include <algorithm>
#include <cstdlib>

#include "symbolic/parsing/expression.h"
#include "symbolic/float_forms.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"

namespace {

struct ByValue {
  uint16_t value;
  uint32_t order;  // place in name order: the later name wins among equal values
  const char* name;
};

// The symbols sorted by value, one row per value, for the table of `version`.
struct NearestSymbolState {
  ByValue* rows = nullptr;
  size_t count = 0;
  const SymbolTree* table = nullptr;
  unsigned version = 0;
  bool built = false;
};

NearestSymbolState sorted;

size_t count_symbols() {
  size_t n = 0;
  for (void** slot = tree_next(symbol_table, nullptr); slot; slot = tree_next(symbol_table, slot))
    ++n;
  return n;
}

void build() {
  reset_nearest_symbol();
  sorted.built = true;
  sorted.table = symbol_table;
  sorted.version = symbol_table_version();
  if (!symbol_table) return;
  size_t n = count_symbols();
  if (n == 0) return;
  sorted.rows = static_cast<ByValue*>(std::malloc(n * sizeof(ByValue)));
  if (!sorted.rows) return;  // no memory: no symbols are shown, whr finds none
  uint32_t order = 0;
  for (void** slot = tree_next(symbol_table, nullptr); slot; slot = tree_next(symbol_table, slot)) {
    const auto* record = static_cast<const SymbolRecord*>(*slot);
    ++order;
    if (!is_lower_hex(record->value)) continue;
    sorted.rows[sorted.count++] = {static_cast<uint16_t>(read_hex_word(record->value)), order,
                                   record->name};
  }
  std::sort(sorted.rows, sorted.rows + sorted.count, [](const ByValue& a, const ByValue& b) {
    return a.value != b.value ? a.value < b.value : a.order < b.order;
  });
  // One row per value: the last of each run of equal values.
  size_t kept = 0;
  for (size_t i = 0; i < sorted.count; ++i) {
    if (kept > 0 && sorted.rows[kept - 1].value == sorted.rows[i].value) --kept;
    sorted.rows[kept++] = sorted.rows[i];
  }
  sorted.count = kept;
}

void build_if_stale() {
  if (sorted.built && sorted.table == symbol_table && sorted.version == symbol_table_version())
    return;
  build();
}

}  // namespace

bool find_nearest_symbol(uint16_t address, NearestSymbol* found) {
  build_if_stale();
  const ByValue* begin = sorted.rows;
  const ByValue* end = sorted.rows + sorted.count;
  const ByValue* above = std::upper_bound(
      begin, end, address, [](uint16_t a, const ByValue& row) { return a < row.value; });
  if (above == begin) return false;
  const ByValue& row = above[-1];
  *found = {row.name, static_cast<uint16_t>(address - row.value)};
  return true;
}

bool nearest_symbols_available() {
  build_if_stale();
  return sorted.count > 0;
}

void reset_nearest_symbol() {
  std::free(sorted.rows);
  sorted = NearestSymbolState{};
}
