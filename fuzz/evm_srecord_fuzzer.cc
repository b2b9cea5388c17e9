// evmsim's S-record loader on whole files, and the record parser on each line of them: a
// record that parses must say what its text says (count, address, data, checksum).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/bus.h"
#include "fuzz_support.h"
#include "host/load_file.h"
#include "monitor/srecord.h"

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The record that text spells, checked by its own reading: the count covers the rest,
// and the sum of every byte after the type is FF.
void check_record(std::string_view line) {
  std::optional<evm::SRecord> record = evm::parse_srecord(line);
  if (!record) return;
  fuzz_check(line.size() >= 10 && line.size() % 2 == 0, "a record of an impossible length");
  std::vector<int> bytes;
  for (size_t at = 2; at + 1 < line.size(); at += 2) {
    int high = hex_value(line[at]), low = hex_value(line[at + 1]);
    fuzz_check(high >= 0 && low >= 0, "a record with a non-hex digit");
    bytes.push_back(high * 16 + low);
  }
  fuzz_check(bytes[0] == static_cast<int>(bytes.size()) - 1, "a record whose count is wrong");
  int sum = 0;
  for (int b : bytes) sum += b;
  fuzz_check((sum & 0xFF) == 0xFF, "a record whose checksum is wrong");
  fuzz_check(record->address == (bytes[1] << 8 | bytes[2]), "a record with the wrong address");
  fuzz_check(record->data.size() == bytes.size() - 4, "a record with the wrong data length");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    check_record(line);
    begin = end + 1;
  }
  write_whole_file("fuzz.mot", data, size);
  auto bus = std::make_unique<evm::Bus>();
  std::optional<uint16_t> start;
  std::string error;
  std::string file_text;
  fuzz_check(evm::read_load_file("fuzz.mot", &file_text, &error), "a small file is refused");
  fuzz_check(file_text == text, "the file read back differs from the one written");
  evm::load_srecord_text(file_text, *bus, &start, &error);
  return 0;
}
