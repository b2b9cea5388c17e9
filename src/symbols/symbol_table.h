// The symbol table: one tree of SymbolRecords ordered by name.
#pragma once

#include "symbols/symbol_tree.h"

struct SymbolRecord {
  char name[80];   // lower case, at most 79 characters
  char value[18];  // lower case text, at most 17 characters
};

// The one symbol table; null while no symbols are loaded.
extern SymbolTree* symbol_table;

// A number that changes whenever the table is discarded or a record is added, so that
// what is worked out from the table (the symbols by value) knows when to work it out
// again.
unsigned symbol_table_version();
void note_symbol_table_change();

// The sign of the byte-wise comparison of key's name with the slot's record's name;
// key is a SymbolRecord, the slot holds a SymbolRecord pointer.
int compare_symbol_names(const void* key, void* const* slot);

// The general heap functions the symbol table is created with: a block of `size` bytes
// (null when there is no memory), and its release.
void* symbol_heap_allocate(size_t size);
void symbol_heap_release(void* block, size_t size);
