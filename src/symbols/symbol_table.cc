#include "symbols/symbol_table.h"

#include <cstdlib>
#include <cstring>

SymbolTree* symbol_table = nullptr;

int compare_symbol_names(const void* key, void* const* slot) {
  const auto* wanted = static_cast<const SymbolRecord*>(key);
  const auto* held = static_cast<const SymbolRecord*>(*slot);
  int order = std::strcmp(wanted->name, held->name);  // compares bytes as unsigned char
  return (order > 0) - (order < 0);
}

void* symbol_heap_allocate(size_t size) { return std::malloc(size); }

void symbol_heap_release(void* block, size_t) { std::free(block); }
