// resolve_expression and split_field on command-line texts: the results stay inside
// their buffers and keep their shapes, with and without a symbol table.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "support/fake_seams.h"
#include "symbol_lines.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/parsing/split_field.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"

namespace {

// Names and values of every shape a symbol file can give: short and long names, values
// of every length up to the 17 a record holds, an empty value, non-hex values.
constexpr const char* kSymbolLines[] = {
    "start 0100",
    "GAIN 0200",
    "x 1",
    "deep_name_of_seventy_nine_characters_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 0abc",
    "widest 12345678901234567",
    "novalue",
    "word nothex",
    "neg -10",
    "a+b 0010",
    "tab\tname 0020",
    "ab 00000",
};

bool is_field_end(char c) { return c == ' ' || c == '\t' || c == '+' || c == '-'; }

// A heap copy of exactly size bytes, so that a write past it is caught.
std::unique_ptr<char[]> buffer(size_t size) { return std::make_unique<char[]>(size); }

void check_terminated(const char* text, size_t size, const char* what) {
  fuzz_check(strnlen(text, size) < size, std::string(what) + " lost its terminator");
}

void fuzz_resolve(const std::string& input) {
  auto text = buffer(input.size() + 1);
  std::memcpy(text.get(), input.c_str(), input.size() + 1);
  auto out = buffer(kAddressTextSize);
  auto error = buffer(kErrorTextSize);
  out[0] = error[0] = '\0';
  int resolved = resolve_expression(text.get(), out.get(), error.get());
  if (resolved) {
    check_terminated(out.get(), kAddressTextSize, "the address text");
    fuzz_check(out[0] != '\0', "an empty address reported as resolved");
  } else {
    check_terminated(error.get(), kErrorTextSize, "the error text");
    fuzz_check(error[0] != '\0', "a failure without a message");
  }
}

void fuzz_split(const std::string& input, size_t field_size, size_t rest_size) {
  auto field = buffer(field_size);
  auto rest = buffer(rest_size);
  split_field(input.c_str(), field.get(), field_size, rest.get(), rest_size);
  if (field_size > 0) {
    check_terminated(field.get(), field_size, "the field");
    for (const char* p = field.get(); *p; ++p)
      fuzz_check(!is_field_end(*p), "a field holding its own end");
    fuzz_check(input.find(field.get()) != std::string::npos, "a field not from the text");
  }
  if (rest_size > 0) {
    check_terminated(rest.get(), rest_size, "the rest");
    fuzz_check(rest[0] != ' ' && rest[0] != '\t', "a rest that begins with a blank");
  }
}

}  // namespace

// The symbol file is written in a scratch folder of the run's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  size_t field_size = provider.ConsumeIntegralInRange<size_t>(0, 300);
  size_t rest_size = provider.ConsumeIntegralInRange<size_t>(0, 300);
  std::string input = provider.ConsumeRemainingBytesAsString();
  input = input.substr(0, std::strlen(input.c_str()));  // a C text ends at its first NUL

  FakeSeams fakes;          // the program state as at start; the table built here goes with it
  fakes.keys.type("    ");  // for the no-symbols screen
  load_symbol_lines(kSymbolLines);
  SymbolTree* loaded_table = symbol_table;
  fuzz_resolve(input);
  symbol_table = nullptr;
  fuzz_resolve(input);
  symbol_table = loaded_table;
  fuzz_split(input, field_size, rest_size);
  fuzz_split(input, 64, 64);
  return 0;
}
