#include "symbolic/test_symbols.h"

#include <cstring>

#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"

// Records are made the way the symbol file reader makes them, so that a reload inside a
// test (after the shell, say) releases them correctly.
TestSymbols::TestSymbols(const std::vector<std::pair<std::string, std::string>>& symbols) {
  symbols_discard();
  symbol_table = tree_create(symbol_heap_allocate, symbol_heap_release, compare_symbol_names);
  for (const auto& [name, value] : symbols) {
    auto* record = new SymbolRecord{};
    std::strncpy(record->name, name.c_str(), sizeof record->name - 1);
    std::strncpy(record->value, value.c_str(), sizeof record->value - 1);
    if (*tree_insert(symbol_table, record) != record) delete record;
  }
  note_symbol_table_change();
}

TestSymbols::~TestSymbols() { symbols_discard(); }

void release_test_symbols() { symbols_discard(); }
