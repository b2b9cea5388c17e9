// The symbol table of a fuzz target of vok, loaded from lines as a user's file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "symbols/symbol_file.h"
#include "terminal/link/program_state.h"

// Loads lines as the symbol file, as a user's file is loaded (the format of vok.prf's
// default, Avocet): written once to the scratch folder, read again for each input.
template <size_t N>
inline void load_symbol_lines(const char* const (&lines)[N]) {
  static const bool written = [&] {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    write_whole_file("symbols.sym", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return true;
  }();
  (void)written;
  std::snprintf(symbol_file_name, sizeof symbol_file_name, "symbols.sym");
  std::snprintf(symbol_format, sizeof symbol_format, "A");
  symbols_load();
}
