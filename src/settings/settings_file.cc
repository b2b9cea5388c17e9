#include "settings/settings_file.h"

#include <cstring>

#include "console/dos_text_reader.h"
#include "console/dos_text_writer.h"
#include "forms/breakpoint_table.h"
#include "terminal/link/program_state.h"

namespace {

constexpr char kSettingsFileName[] = "vok.prf";
constexpr char kHeaderLine[] = "Data File for VOK - Zavex, Inc.\n";
// Lines are read in pieces of at most 249 characters.
constexpr size_t kPieceSize = 250;

// Reader state of one load: the row the next break line fills (null before the first
// line of a load) and the number of break lines taken.
BreakpointEntry* next_break_row = nullptr;
int break_lines_loaded = 0;

bool key_is(const char* line, size_t key_length, const char* key) {
  return key_length == std::strlen(key) && std::strncmp(line, key, key_length) == 0;
}

// Copies [start, end) into target of `size` bytes, cut to fit.
void take_text(const char* start, const char* end, char* target, size_t size) {
  size_t length = static_cast<size_t>(end - start);
  if (length > size - 1) length = size - 1;
  std::memcpy(target, start, length);
  target[length] = '\0';
}

// The rest of the line up to its newline (or its end).
void take_rest(const char* value, char* target, size_t size) {
  take_text(value, value + std::strcspn(value, "\n"), target, size);
}

// The one character of a one-letter value. The line end is not a character of the
// value: a line that ends right after its comma gives an empty value, which keeps a
// line break out of the buffer, off the form and out of the file written next.
void take_letter(const char* value, char* target) {
  target[0] = *value == '\n' ? '\0' : *value;
  target[1] = '\0';
}

void parse_symbols(const char* values) {
  const char* comma = std::strchr(values, ',');
  if (!comma) return;  // no format field: the line gives nothing settled
  take_text(values, comma, symbol_file_name, sizeof symbol_file_name);
  take_letter(comma + 1, symbol_format);
}

// A control character would stand unseen in the form and go to the monitor as it is.
bool holds_control_character(const char* values) {
  for (const char* p = values; *p && *p != '\n'; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return true;
  return false;
}

void parse_break(const char* values) {
  if (break_lines_loaded >= kBreakpointRows) return;
  if (holds_control_character(values)) return;
  const char* address = std::strchr(values, ',');
  if (!address) return;
  const char* mark = std::strchr(address + 1, ',');
  if (!mark) return;
  BreakpointEntry& row = *next_break_row;
  take_text(values, address, row.expression, kExpressionSize);
  take_text(address + 1, mark, row.address_text, kAddressSize);
  take_letter(mark + 1, row.on_off);
  ++next_break_row;
  ++break_lines_loaded;
}

bool write_settings(DosTextWriter& file) {
  if (!file.write_line("%s", kHeaderLine)) return false;
  if (!file.write_line("load,%s\n", load_file_name)) return false;
  if (!file.write_line("brouse,%s\n", browse_file_name)) return false;
  if (!file.write_line("symbols,%s,%s\n", symbol_file_name, symbol_format)) return false;
  for (const BreakpointEntry* row = breakpoint_table; row->expression; ++row) {
    if (!is_filled(row->expression)) continue;
    if (!file.write_line("break,%s,%s,%s\n", row->expression, row->address_text, row->on_off))
      return false;
  }
  return true;
}

}  // namespace

namespace {

// One line of the file as read, with its newline if it has one.
void parse_settings_line(const char* line) {
  if (!next_break_row) {
    break_lines_loaded = 0;
    next_break_row = breakpoint_table;
  }
  const char* comma = std::strchr(line, ',');
  if (!comma) return;
  size_t key_length = static_cast<size_t>(comma - line);
  const char* values = comma + 1;
  if (key_is(line, key_length, "load")) {
    take_rest(values, load_file_name, sizeof load_file_name);
  } else if (key_is(line, key_length, "brouse")) {
    take_rest(values, browse_file_name, sizeof browse_file_name);
  } else if (key_is(line, key_length, "symbols")) {
    parse_symbols(values);
  } else if (key_is(line, key_length, "break")) {
    parse_break(values);
  }
}

}  // namespace

void reset_settings_file() {
  next_break_row = nullptr;
  break_lines_loaded = 0;
}

void settings_load() {
  DosTextReader reader;
  // Only a regular file is read: a FIFO or a device of that name never holds up the start.
  if (!reader.open_regular(kSettingsFileName)) return;
  char line[kPieceSize];
  if (reader.read_line(line, sizeof line) && std::strcmp(line, kHeaderLine) == 0) {
    while (reader.read_line(line, sizeof line)) parse_settings_line(line);
  }
  reader.close();
  next_break_row = nullptr;
}

// The settings go to a new file beside the old one, which is replaced only once the new
// one is complete on the disk: a save that fails or is cut short leaves the old file.
bool settings_save(int* error) {
  DosTextWriter file;
  if (file.begin(kSettingsFileName) && write_settings(file) && file.commit()) return true;
  if (error) *error = file.error();
  return false;
}
