// The symbol table: one tree of SymbolRecords ordered by name.
#pragma once

#include <cstdint>
#include <string>

#include "symbols/symbol_tree.h"

// What a symbol file says a symbol is: ASxxxx files tell labels (addresses in the
// program) from equates (values set with =, which need not be addresses); Avocet and
// Motorola files do not.
enum class SymbolKind : uint8_t { kUnknown, kLabel, kEquate };

struct SymbolRecord {
  char name[80];   // lower case, at most 79 characters
  char value[18];  // lower case text, at most 17 characters
  SymbolKind kind = SymbolKind::kUnknown;
  // For a label whose area is known: the end of its module's part of that area (one
  // past its last byte, up to 0x10000); 0 when not known.
  uint32_t area_end = 0;
};

// The one symbol table; null while no symbols are loaded.
extern SymbolTree* symbol_table;

// A number that changes whenever the table is discarded or a record is added, so that
// what is worked out from the table (the symbols by value) knows when to work it out
// again.
unsigned symbol_table_version();
void note_symbol_table_change();

// Names that two modules of a program define with different values: neither value is
// the name's, and each is in the table under MODULE.NAME. `places` lists them
// ("m1.loop 0305, m2.loop 030e"). Forgotten when the table is discarded.
void note_ambiguous_symbol(const char* name, const std::string& places);
// The places of an ambiguous name (lower case), or null.
const std::string* ambiguous_symbol(const char* name);
void forget_ambiguous_symbols();

// The sign of the byte-wise comparison of key's name with the slot's record's name;
// key is a SymbolRecord, the slot holds a SymbolRecord pointer.
int compare_symbol_names(const void* key, void* const* slot);

// The general heap functions the symbol table is created with: a block of `size` bytes
// (null when there is no memory), and its release.
void* symbol_heap_allocate(size_t size);
void symbol_heap_release(void* block, size_t size);
