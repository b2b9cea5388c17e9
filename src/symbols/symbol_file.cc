#include "symbols/symbol_file.h"

#include <cstring>
#include <new>

#include "console/screen.h"
#include "console/text_helpers.h"
#include "console/dos_text_reader.h"
#include "console/visible_text.h"
#include "symbols/symbol_table.h"
#include "terminal/program_state.h"

namespace {

constexpr size_t kLineSize = 256;  // 255 characters and the NUL
constexpr char kFormFeed = 0x0C;

// The symbol file while it is being read; null at all other times.
DosTextReader* symbol_file = nullptr;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Only a space ends a name or a value (a tab is part of it); so does the end of the line.
bool ends_field(char c) { return c == ' ' || c == '\n' || c == '\0'; }

// Copies the field at text into destination of `size` bytes, cut to fit; returns where
// the field ended in text.
const char* cut_field(const char* text, char* destination, size_t size) {
  size_t length = 0;
  for (; !ends_field(*text); ++text)
    if (length + 1 < size) destination[length++] = *text;
  destination[length] = '\0';
  return text;
}

// Cuts one symbol line into a new record and inserts it. False only when memory ran out,
// which ends the load; a line without a name makes no record.
bool add_symbol_line(const char* line) {
  const char* text = line;
  while (is_blank(*text)) ++text;
  if (ends_field(*text)) return true;

  auto* record = new (std::nothrow) SymbolRecord;
  if (!record) return false;
  text = cut_field(text, record->name, sizeof record->name);
  while (is_blank(*text)) ++text;
  cut_field(text, record->value, sizeof record->value);
  lower_case_text(record->name);
  lower_case_text(record->value);

  if (!symbol_table)
    symbol_table = tree_create(symbol_heap_allocate, symbol_heap_release, compare_symbol_names);
  void** slot = symbol_table ? tree_insert(symbol_table, record) : nullptr;
  note_symbol_table_change();
  if (!slot || *slot != record) delete record;  // no memory, or the first line with the name won
  return slot != nullptr;
}

void read_avocet_symbols() {
  char line[kLineSize];
  while (symbol_file->read_line(line, sizeof line))
    if (!add_symbol_line(line)) return;
}

void show_missing_file() {
  clear_screen();
  print_at(4, 20, "Symbol File (%s) not found.", visible_text(symbol_file_name).c_str());
  print_at(6, 20, "Change File Form to valid symbol file.");
  wait_any_key();
}

}  // namespace

void symbols_load() {
  DosTextReader reader;
  if (!reader.open(symbol_file_name)) {
    show_missing_file();
    return;
  }
  symbol_file = &reader;
  if (symbol_format[0] == 'm' || symbol_format[0] == 'M') {
    read_motorola_symbols();
  } else {
    read_avocet_symbols();
  }
  symbol_file = nullptr;
}

void symbols_discard() {
  if (!symbol_table) return;
  note_symbol_table_change();
  for (void** slot = tree_next(symbol_table, nullptr); slot; slot = tree_next(symbol_table, slot))
    delete static_cast<SymbolRecord*>(*slot);
  tree_clear(symbol_table);
  symbol_table->release(symbol_table, sizeof(SymbolTree));
  symbol_table = nullptr;
}

void symbols_reload() {
  symbols_discard();
  symbols_load();
}

void parse_symbol_line(const char* line) { add_symbol_line(line); }

void read_motorola_symbols() {
  if (!symbol_file) return;
  char line[kLineSize];
  bool in_section = false;
  while (symbol_file->read_line(line, sizeof line)) {
    bool delimiter = line[0] == kFormFeed;
    if (!in_section) {
      if (!delimiter) continue;
      in_section = true;
      if (!add_symbol_line(line + 1)) return;  // the rest of the opening line is a symbol line
    } else {
      if (delimiter) return;
      if (!add_symbol_line(line)) return;
    }
  }
}
