#include "symbols/symbol_table.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "symbols/node_pool.h"

SymbolTree* symbol_table = nullptr;

namespace {
// The names of the table that two modules define with different values.
std::map<std::string, std::string> ambiguous_names;
// Only ever counts up, across resets too: a copy kept from an earlier table can never
// match a later one.
unsigned table_version = 0;
}  // namespace

unsigned symbol_table_version() { return table_version; }
void note_symbol_table_change() { ++table_version; }

void note_ambiguous_symbol(const char* name, const std::string& places) {
  ambiguous_names[name] = places;
}

const std::string* ambiguous_symbol(const char* name) {
  auto found = ambiguous_names.find(name);
  return found == ambiguous_names.end() ? nullptr : &found->second;
}

void forget_ambiguous_symbols() { ambiguous_names.clear(); }

int compare_symbol_names(const void* key, void* const* slot) {
  const auto* wanted = static_cast<const SymbolRecord*>(key);
  const auto* held = static_cast<const SymbolRecord*>(*slot);
  int order = std::strcmp(wanted->name, held->name);  // compares bytes as unsigned char
  return (order > 0) - (order < 0);
}

namespace {

// The heap's own bookkeeping, like malloc's: tree nodes come from a pool of their own.
NodePool& node_pool() {
  static NodePool pool(sizeof(SymbolNode));
  return pool;
}

}  // namespace

void* symbol_heap_allocate(size_t size) {
  if (size == sizeof(SymbolNode)) return node_pool().allocate();
  return std::malloc(size);
}

void symbol_heap_release(void* block, size_t size) {
  if (size == sizeof(SymbolNode)) {
    node_pool().release(block);
  } else {
    std::free(block);
  }
}
