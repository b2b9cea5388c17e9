#include "symbols/symbol_table.h"

#include <cstdlib>
#include <cstring>

#include "symbols/node_pool.h"

SymbolTree* symbol_table = nullptr;

namespace {
// Only ever counts up, across resets too: a copy kept from an earlier table can never
// match a later one.
unsigned table_version = 0;
}  // namespace

unsigned symbol_table_version() { return table_version; }
void note_symbol_table_change() { ++table_version; }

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
