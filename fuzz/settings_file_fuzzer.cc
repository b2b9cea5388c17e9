// The settings reader on whole files: whatever vok.prf holds, loading it must stay inside
// the buffers, and what was loaded must come back unchanged from the file the program
// writes at exit (the user's settings are not lost from one run to the next).
#include <cstring>
#include <string>
#include <vector>

#include "forms/breakpoint_table.h"
#include "fuzz_support.h"
#include "settings/settings_file.h"
#include "support/fake_seams.h"
#include "terminal/link/program_state.h"
#include "terminal/program_reset.h"

namespace {

struct Settings {
  std::string load, browse, symbols, format;
  std::vector<std::string> rows;  // the filled breakpoint rows, in order

  bool operator==(const Settings&) const = default;
};

std::string bounded(const char* text, size_t size) {
  size_t length = strnlen(text, size);
  fuzz_check(length < size, "a text buffer lost its terminator");
  return std::string(text, length);
}

Settings current_settings() {
  Settings s;
  s.load = bounded(load_file_name, sizeof load_file_name);
  s.browse = bounded(browse_file_name, sizeof browse_file_name);
  s.symbols = bounded(symbol_file_name, sizeof symbol_file_name);
  s.format = bounded(symbol_format, sizeof symbol_format);
  for (const BreakpointEntry* row = breakpoint_table; row->expression; ++row) {
    if (!is_filled(row->expression)) continue;
    s.rows.push_back(bounded(row->expression, kExpressionSize) + "|" +
                     bounded(row->address_text, kAddressSize) + "|" +
                     bounded(row->on_off, kOnOffSize));
  }
  return s;
}

std::string describe(const Settings& s) {
  std::string text =
      "load=" + s.load + " brouse=" + s.browse + " symbols=" + s.symbols + "," + s.format;
  for (const std::string& row : s.rows) text += " break=" + row;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeSeams fakes;  // the program state as at start
  write_whole_file("vok.prf", data, size);
  settings_load();
  Settings loaded = current_settings();

  settings_save();
  reset_program_state();
  settings_load();
  Settings reloaded = current_settings();
  if (!(loaded == reloaded))
    fuzz_failure("settings changed across a save: " + describe(loaded) + " became " +
                 describe(reloaded));
  return 0;
}
