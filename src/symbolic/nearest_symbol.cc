#include "symbolic/nearest_symbol.h"

#include <algorithm>
#include <cstdlib>

#include "symbolic/float_forms.h"
#include "symbolic/parsing/expression.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"

namespace {

struct ByValue {
  uint16_t value;
  uint32_t order;      // place in name order: the later name wins among equal values
  uint32_t reach_end;  // the first address past the symbol's reach
  const char* name;
};

// One run of rows sorted by value, one row per value.
struct Rows {
  ByValue* begin = nullptr;
  size_t count = 0;
};

// The symbols sorted by value for the table of `version`: all of them (whr), those
// that reach past their value, and the equates.
struct NearestSymbolState {
  ByValue* storage = nullptr;
  Rows all;
  Rows reaching;
  Rows equates;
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

uint32_t reach_end_of(const SymbolRecord& record, uint16_t value) {
  if (record.kind == SymbolKind::kEquate) return value + 1u;
  if (record.kind == SymbolKind::kLabel && record.area_end > value) return record.area_end;
  return value + kSymbolReach;
}

// Sorts the rows by value and keeps the last of each run of equal values.
void sort_and_thin(Rows& rows) {
  std::sort(rows.begin, rows.begin + rows.count, [](const ByValue& a, const ByValue& b) {
    return a.value != b.value ? a.value < b.value : a.order < b.order;
  });
  size_t kept = 0;
  for (size_t i = 0; i < rows.count; ++i) {
    if (kept > 0 && rows.begin[kept - 1].value == rows.begin[i].value) --kept;
    rows.begin[kept++] = rows.begin[i];
  }
  rows.count = kept;
}

void build() {
  reset_nearest_symbol();
  sorted.built = true;
  sorted.table = symbol_table;
  sorted.version = symbol_table_version();
  if (!symbol_table) return;
  size_t n = count_symbols();
  if (n == 0) return;
  sorted.storage = static_cast<ByValue*>(std::malloc(3 * n * sizeof(ByValue)));
  if (!sorted.storage) return;  // no memory: no symbols are shown, whr finds none
  sorted.all.begin = sorted.storage;
  sorted.reaching.begin = sorted.storage + n;
  sorted.equates.begin = sorted.storage + 2 * n;
  uint32_t order = 0;
  for (void** slot = tree_next(symbol_table, nullptr); slot; slot = tree_next(symbol_table, slot)) {
    const auto* record = static_cast<const SymbolRecord*>(*slot);
    ++order;
    if (!is_lower_hex(record->value)) continue;
    auto value = static_cast<uint16_t>(read_hex_word(record->value));
    ByValue row{value, order, reach_end_of(*record, value), record->name};
    sorted.all.begin[sorted.all.count++] = row;
    Rows& kind = record->kind == SymbolKind::kEquate ? sorted.equates : sorted.reaching;
    kind.begin[kind.count++] = row;
  }
  sort_and_thin(sorted.all);
  sort_and_thin(sorted.reaching);
  sort_and_thin(sorted.equates);
}

void build_if_stale() {
  if (sorted.built && sorted.table == symbol_table && sorted.version == symbol_table_version())
    return;
  build();
}

// The row of the greatest value at or below address, or null.
const ByValue* at_or_below(const Rows& rows, uint16_t address) {
  const ByValue* begin = rows.begin;
  const ByValue* end = rows.begin + rows.count;
  const ByValue* above = std::upper_bound(
      begin, end, address, [](uint16_t a, const ByValue& row) { return a < row.value; });
  return above == begin ? nullptr : above - 1;
}

bool answer(const ByValue* row, uint16_t address, NearestSymbol* found) {
  if (!row) return false;
  *found = {row->name, static_cast<uint16_t>(address - row->value)};
  return true;
}

}  // namespace

bool find_nearest_symbol(uint16_t address, NearestSymbol* found) {
  build_if_stale();
  return answer(at_or_below(sorted.all, address), address, found);
}

bool find_annotating_symbol(uint16_t address, NearestSymbol* found) {
  build_if_stale();
  const ByValue* label = at_or_below(sorted.reaching, address);
  if (label && label->value == address) return answer(label, address, found);
  const ByValue* equate = at_or_below(sorted.equates, address);
  if (equate && equate->value == address) return answer(equate, address, found);
  if (label && address < label->reach_end) return answer(label, address, found);
  return false;
}

bool nearest_symbols_available() {
  build_if_stale();
  return sorted.all.count > 0;
}

void reset_nearest_symbol() {
  std::free(sorted.storage);
  sorted = NearestSymbolState{};
}
