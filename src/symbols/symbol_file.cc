#include "symbols/symbol_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "console/dos_text_reader.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_helpers.h"
#include "console/visible_text.h"
#include "platform/break_signal.h"
#include "platform/regular_file.h"
#include "symbols/asxxxx_map.h"
#include "symbols/asxxxx_symbols.h"
#include "symbols/listing_file.h"
#include "symbols/symbol_table.h"
#include "terminal/link/program_state.h"

namespace {

constexpr size_t kLineSize = 256;  // 255 characters and the NUL
constexpr char kFormFeed = 0x0C;
// What one load reads at most. An HC05 program's symbol file has a few hundred lines;
// a symbol on every one of the 64K addresses is about 1.5 MB. A file that never ends
// (a huge sparse one) is cut there instead of holding the program.
constexpr uint64_t kMostBytesRead = 32u << 20;
constexpr size_t kMostSymbols = 1u << 20;

// The symbol file while it is being read; null at all other times.
DosTextReader* symbol_file = nullptr;

// How a load ended.
enum class LoadEnd { kWhole, kCutAtBytes, kCutAtSymbols, kStopped, kNoMemory };

// The progress of the load under way.
struct SymbolLoad {
  size_t symbols = 0;
  LoadEnd end = LoadEnd::kWhole;
  size_t left_out = 0;  // symbols of relocatable areas in an ASxxxx table
  // An ASxxxx program's symbols: the listings they came from, the names two modules
  // define with different values.
  std::vector<std::string> listings;
  std::vector<std::string> ambiguous;
  // Symbol tables placed by a map: the map, and the first table it names that could not
  // be read (the modules from it on are left out).
  std::string placing_map;
  std::string unread_table;
};
SymbolLoad load;

// What the last load of an ASxxxx program read, in one line (empty for other files).
std::string last_load_line;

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
bool add_symbol_line(const char* line, SymbolKind kind = SymbolKind::kUnknown,
                     uint32_t area_end = 0) {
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
  record->kind = kind;
  record->area_end = area_end;

  if (!symbol_table)
    symbol_table = tree_create(symbol_heap_allocate, symbol_heap_release, compare_symbol_names);
  void** slot = symbol_table ? tree_insert(symbol_table, record) : nullptr;
  note_symbol_table_change();
  if (slot && *slot == record) ++load.symbols;
  if (!slot || *slot != record) delete record;  // no memory, or the first line with the name won
  if (!slot) load.end = LoadEnd::kNoMemory;
  return slot != nullptr;
}

// The user may stop a long load: Ctrl-C (the keyboard is looked at, so that its byte is
// read), SIGTERM or SIGHUP.
bool stop_asked() {
  key_available();
  return break_pending != 0 || termination_requested();
}

// The next line of the file, unless the load is to end first: false at the end of the
// file, at one of its bounds or when the user stops it (load.end says which).
bool next_line(char* line, size_t size) {
  if (symbol_file->position() >= kMostBytesRead) {
    load.end = LoadEnd::kCutAtBytes;
    return false;
  }
  if (load.symbols >= kMostSymbols) {
    load.end = LoadEnd::kCutAtSymbols;
    return false;
  }
  if (stop_asked()) {
    load.end = LoadEnd::kStopped;
    return false;
  }
  return symbol_file->read_line(line, size);
}

void read_avocet_symbols() {
  char line[kLineSize];
  while (next_line(line, sizeof line))
    if (!add_symbol_line(line)) return;
}

// Whether the file opens with the header of an ASxxxx symbol table, listing or map.
bool opens_as_asxxxx(const char* path) {
  DosTextReader reader;
  char line[kLineSize];
  return reader.open_regular(path) && reader.read_line(line, sizeof line) && is_asxxxx_header(line);
}

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return text;
}

bool add_asxxxx_symbols(std::vector<AsxxxxSymbol>& ready, bool from_map) {
  for (const AsxxxxSymbol& symbol : ready) {
    SymbolKind kind = from_map        ? SymbolKind::kUnknown
                      : symbol.equate ? SymbolKind::kEquate
                                      : SymbolKind::kLabel;
    // A name two modules define (a global of one, a local of the other) stays refused.
    if (ambiguous_symbol(lower_case(symbol.name).c_str())) continue;
    if (!add_symbol_line((symbol.name + " " + symbol.value).c_str(), kind)) return false;
  }
  ready.clear();
  return true;
}

std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
  return text;
}

// The symbols of the program's listings (a module's .rst holds every label at its
// final address, and its equates): a name two modules define with different values
// goes in as MODULE.NAME for each, and the name itself is noted as ambiguous. False
// only when memory ran out.
bool add_listed_symbols(const SourceListing& listing) {
  struct Definition {
    const ListingModule* module;
    const ListedSymbol* symbol;
  };
  std::map<std::string, std::vector<Definition>> by_name;
  std::vector<std::string> order;  // first definition order
  for (const ListingModule& module : listing.modules)
    for (const ListedSymbol& symbol : module.symbols) {
      std::string name = lower_case(symbol.name);
      auto& definitions = by_name[name];
      if (definitions.empty()) order.push_back(name);
      definitions.push_back({&module, &symbol});
    }
  for (const std::string& name : order) {
    const std::vector<Definition>& definitions = by_name[name];
    bool one_value = true;
    for (const Definition& d : definitions)
      one_value = one_value && d.symbol->value == definitions[0].symbol->value;
    std::string places;
    for (const Definition& d : definitions) {
      if (one_value && &d != &definitions[0]) break;
      std::string shown = one_value ? name : lower_case(d.module->name) + "." + name;
      SymbolKind kind = d.symbol->equate ? SymbolKind::kEquate : SymbolKind::kLabel;
      if (!add_symbol_line((shown + " " + hex4(d.symbol->value)).c_str(), kind, d.symbol->area_end))
        return false;
      places += (places.empty() ? "" : ", ") + shown + " " + hex4(d.symbol->value);
    }
    if (!one_value) {
      note_ambiguous_symbol(name.c_str(), places);
      std::string entry = name;
      entry.append(" (").append(places).append(")");
      load.ambiguous.push_back(std::move(entry));
    }
  }
  return true;
}

bool any_relocated(const std::vector<std::string>& listings) {
  for (const std::string& path : listings)
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".rst") == 0) return true;
  return false;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// path without the extension of its last part.
std::string stem_of(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// Where the module's part of each relocatable area of its table begins: the area's base
// in the map, after what the modules linked before it put there (the parts of a
// concatenated area follow each other in link order; an overlaid one's all begin at the
// base). *used: each area's bytes so far.
std::map<std::string, uint32_t> module_bases(const std::vector<AsxxxxArea>& areas,
                                             const std::map<std::string, uint32_t>& map_bases,
                                             std::map<std::string, uint32_t>* used) {
  std::map<std::string, uint32_t> bases;
  for (const AsxxxxArea& area : areas) {
    auto base = map_bases.find(area.name);
    if ((area.flags & 0x08) || base == map_bases.end()) continue;
    bases[area.name] = base->second + (*used)[area.name];
    if (!(area.flags & 0x04)) (*used)[area.name] += area.size;
  }
  return bases;
}

// Reads one module's symbol table (its .sym), bounded and interruptibly as the symbol
// file is, with its areas placed as the map says, into *module. False when it is not
// there or not an assembler's table, or the load ended in it.
bool read_placed_table(const std::string& path, const std::map<std::string, uint32_t>& map_bases,
                       std::map<std::string, uint32_t>* used, ListingModule* module) {
  DosTextReader table;
  if (!table.open_regular(path.c_str())) return false;
  DosTextReader* named = symbol_file;
  symbol_file = &table;
  char line[kLineSize];
  std::vector<AsxxxxSymbol> ready;
  bool read = next_line(line, sizeof line) && is_asxxxx_header(line);
  AsxxxxSymbolReader reader(read ? line : "");
  read = read && !reader.is_map();
  if (read) {
    do reader.take_line(line, &ready);
    while (next_line(line, sizeof line));
    read = load.end == LoadEnd::kWhole;
  }
  symbol_file = named;
  if (!read) return false;
  reader.set_area_bases(module_bases(reader.areas(), map_bases, used));
  reader.finish(&ready);
  load.left_out += reader.left_out();
  for (const AsxxxxSymbol& symbol : ready)
    module->symbols.push_back({symbol.name,
                               static_cast<uint16_t>(std::stoul(symbol.value, nullptr, 16)),
                               symbol.equate, symbol.area_end});
  return true;
}

// The program's symbol tables placed by its map, when the file named is an sdld6808 map
// (-m) or a symbol table with the map of its name beside it: for each module the map
// names, its .sym beside the map, its relocatable symbols at the final addresses. False
// when there is no such map or none of its modules' tables could be read.
bool read_placed_tables(SourceListing* program) {
  std::string map_path = symbol_file_name;
  AsxxxxMap map;
  if (!read_asxxxx_map(map_path, &map)) {
    map_path = stem_of(map_path) + ".map";
    if (!read_asxxxx_map(map_path, &map)) return false;
  }
  std::map<std::string, uint32_t> map_bases;
  for (const AsxxxxMapArea& area : map.areas) map_bases.emplace(area.name, area.base);
  std::map<std::string, uint32_t> used;
  for (const AsxxxxLinkedModule& linked : map.modules) {
    std::string beside =
        linked.file.starts_with("/") ? linked.file : folder_of(map_path) + linked.file;
    ListingModule module;
    module.name = linked.name;
    module.listing = stem_of(beside) + ".sym";
    if (!read_placed_table(module.listing, map_bases, &used, &module)) {
      // The parts of later modules in a shared area would be misplaced: none is taken.
      if (load.end == LoadEnd::kWhole) load.unread_table = module.listing;
      break;
    }
    program->modules.push_back(std::move(module));
  }
  if (!program->modules.empty()) load.placing_map = map_path;
  return !program->modules.empty();
}

// The program's listings beside the symbol file, when there are any: their symbols go
// in first. Without linked listings (.rst), the modules' symbol tables placed by the
// map, when there is one.
bool read_program_symbols() {
  std::vector<std::string> paths = program_listing_paths(symbol_file_name);
  auto listing = std::make_unique<SourceListing>();
  std::string said;
  if (!paths.empty()) read_program_listings(paths, listing.get(), &said);
  std::vector<std::string> listed;
  for (const ListingModule& module : listing->modules)
    if (!module.symbols.empty()) listed.push_back(module.listing);
  if (!any_relocated(listed)) {
    auto placed = std::make_unique<SourceListing>();
    if (read_placed_tables(placed.get())) {
      for (const ListingModule& module : placed->modules) load.listings.push_back(module.listing);
      return add_listed_symbols(*placed);
    }
    load.unread_table.clear();
    load.left_out = 0;
  }
  load.listings = listed;
  return add_listed_symbols(*listing);
}

// An ASxxxx file, whatever the format letter says: neither the Avocet nor the Motorola
// reader would find its symbols.
void read_asxxxx_symbols() {
  if (!read_program_symbols()) {
    load.end = LoadEnd::kNoMemory;
    return;
  }
  char line[kLineSize];
  std::vector<AsxxxxSymbol> ready;
  if (!next_line(line, sizeof line)) return;
  AsxxxxSymbolReader reader(line);
  do {
    reader.take_line(line, &ready);
    if (!add_asxxxx_symbols(ready, reader.is_map())) return;
  } while (next_line(line, sizeof line));
  if (load.end != LoadEnd::kWhole) return;
  reader.finish(&ready);
  add_asxxxx_symbols(ready, reader.is_map());
  // A module's .rst, or its table placed by the map, has the final addresses of what the
  // file leaves out.
  bool named_placed = false;
  for (const std::string& table : load.listings)
    named_placed = named_placed || table == symbol_file_name;
  if (!load.placing_map.empty() && !named_placed) load.left_out += reader.left_out();
  if (load.placing_map.empty() && !any_relocated(load.listings)) load.left_out = reader.left_out();
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// The one line about an ASxxxx program's load: what was read, what was left out and why.
std::string asxxxx_load_line() {
  std::string line = "Symbol File (" + visible_text(symbol_file_name) +
                     "): " + std::to_string(load.symbols) + " symbol" +
                     (load.symbols == 1 ? "" : "s");
  if (!load.listings.empty()) {
    line += ", from " + visible_text(joined(load.listings, ", ").c_str());
    if (!load.placing_map.empty())
      line += " with the area bases of " + visible_text(load.placing_map.c_str());
    line += " and the file";
  }
  if (!load.unread_table.empty())
    line += "; " + visible_text(load.unread_table.c_str()) +
            " could not be read: its module and those after it left out";
  if (load.left_out > 0)
    line += "; " + std::to_string(load.left_out) + " of relocatable areas left out (link with" +
            " sdld6808 -u for the .rst, or name the map of -m)";
  if (!load.ambiguous.empty())
    line += "; in more than one module: " + visible_text(joined(load.ambiguous, ", ").c_str()) +
            " (name one as MODULE.NAME)";
  return line + ".";
}

// A name that does not open as a regular file: missing, or something else (a folder, a
// FIFO, a device, a file that cannot be read).
void show_refused_file() {
  std::string name = visible_text(symbol_file_name);
  clear_screen();
  if (path_exists(symbol_file_name)) {
    print_at(4, 20, "Symbol File (%s) is not a file that can be read.", name.c_str());
  } else {
    print_at(4, 20, "Symbol File (%s) not found.", name.c_str());
  }
  print_at(6, 20, "Change File Form to valid symbol file.");
  wait_any_key();
}

// One line that says what a load that ended early holds, or what an ASxxxx table held
// that could not be taken.
void show_load_end() {
  const char* why = nullptr;
  switch (load.end) {
    case LoadEnd::kWhole:
      if ((load.left_out == 0 && load.ambiguous.empty() && load.unread_table.empty()) ||
          termination_requested())
        return;
      clear_screen();
      print_at(4, 4, "%s", last_load_line.c_str());
      wait_any_key();
      return;
    case LoadEnd::kCutAtBytes:
      why = "cut after 32 MB";
      break;
    case LoadEnd::kCutAtSymbols:
      why = "cut after 1048576 symbols";
      break;
    case LoadEnd::kStopped:
      why = "stopped";
      break;
    case LoadEnd::kNoMemory:
      why = "cut for want of memory";
      break;
  }
  if (termination_requested()) return;  // the program ends: nobody is to be asked
  clear_screen();
  print_at(4, 4, "Symbol File (%s) %s: %zu symbol%s loaded.",
           visible_text(symbol_file_name).c_str(), why, load.symbols, load.symbols == 1 ? "" : "s");
  wait_any_key();
}

}  // namespace

void symbols_load() {
  DosTextReader reader;
  // Only a regular file is read: a FIFO or a device never holds the program up.
  if (!reader.open_regular(symbol_file_name)) {
    show_refused_file();
    return;
  }
  load = SymbolLoad{};
  last_load_line.clear();
  symbol_file = &reader;
  if (opens_as_asxxxx(symbol_file_name)) {
    read_asxxxx_symbols();
    last_load_line = asxxxx_load_line();
  } else if (symbol_format[0] == 'm' || symbol_format[0] == 'M') {
    read_motorola_symbols();
  } else {
    read_avocet_symbols();
  }
  symbol_file = nullptr;
  if (load.end == LoadEnd::kStopped) break_pending = 0;  // the break has been acted on
  show_load_end();
}

const std::string& symbol_load_line() { return last_load_line; }

void symbols_discard() {
  forget_ambiguous_symbols();
  last_load_line.clear();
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
  if (!termination_requested()) reload_source_listing();
}

void read_motorola_symbols() {
  if (!symbol_file) return;
  char line[kLineSize];
  bool in_section = false;
  while (next_line(line, sizeof line)) {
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
