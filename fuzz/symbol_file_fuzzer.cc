// The symbol file readers on whole files, one format per target (VOK_FUZZ_SYMBOL_FORMAT):
// whatever the file holds, the reader stays inside its buffers, every record it makes
// is a terminated lower-case name and value, and the tree it builds keeps its order and
// balance.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "support/fake_seams.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "symbols/tree_checker.h"
#include "terminal/link/program_state.h"

#ifndef VOK_FUZZ_SYMBOL_FORMAT
#define VOK_FUZZ_SYMBOL_FORMAT "A"
#endif

namespace {

bool has_upper_case(const char* text) {
  for (const char* p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') return true;
  return false;
}

void check_record(const SymbolRecord& record) {
  fuzz_check(strnlen(record.name, sizeof record.name) < sizeof record.name, "name unterminated");
  fuzz_check(strnlen(record.value, sizeof record.value) < sizeof record.value,
             "value unterminated");
  fuzz_check(record.name[0] != '\0', "a record without a name");
  fuzz_check(!has_upper_case(record.name) && !has_upper_case(record.value),
             "upper case left in a record");
  fuzz_check(std::strchr(record.name, ' ') == nullptr, "a blank inside a name");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeSeams fakes;
  fakes.keys.type("  ");  // for the failure screen, should one be shown
  std::strcpy(symbol_file_name, "fuzz.sym");
  std::strcpy(symbol_format, VOK_FUZZ_SYMBOL_FORMAT);
  write_whole_file(symbol_file_name, data, size);
  symbols_reload();
  if (symbol_table) {
    TreeReport report = check_tree(symbol_table);
    if (!report.error.empty()) fuzz_failure("symbol tree: " + report.error);
    for (void* payload : report.payloads) check_record(*static_cast<SymbolRecord*>(payload));
  }
  symbols_discard();
  return 0;
}
