// Reading the symbol file (Avocet or Motorola format, or an ASxxxx symbol table or map
// file, known by its header) into the symbol table.
#pragma once

#include <string>

// Reads symbol_file_name in the format symbol_format selects; shows the failure screen
// when the file cannot be opened and leaves the table unchanged then.
void symbols_load();
// Discards the current table, if any, and calls symbols_load; then loads the source
// listing again (the files may have changed).
void symbols_reload();
// Reads the open symbol file in the Motorola format.
void read_motorola_symbols();
// What the last load of an ASxxxx program read and left out, in one line; empty after
// other files. Shown at load when something was left out or is ambiguous.
const std::string& symbol_load_line();
// Releases every record, the tree and its header; symbol_table is null afterwards.
void symbols_discard();
