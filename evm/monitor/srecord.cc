#include "monitor/srecord.h"

#include <fstream>
#include <iterator>

#include "core/hex_text.h"

namespace evm {

namespace {

bool hex_byte(std::string_view text, size_t at, uint8_t* value) {
  const int high = hex_digit_value(text[at]);
  const int low = hex_digit_value(text[at + 1]);
  if (high < 0 || low < 0) return false;
  *value = static_cast<uint8_t>(high << 4 | low);
  return true;
}

}  // namespace

std::optional<SRecord> parse_srecord(std::string_view line) {
  if (line.size() < 4 || (line[0] != 'S' && line[0] != 's')) return std::nullopt;
  const char type = line[1];
  if (type != '0' && type != '1' && type != '5' && type != '9') return std::nullopt;
  if (line.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;  // count, address, data, checksum
  for (size_t at = 2; at < line.size(); at += 2) {
    uint8_t value = 0;
    if (!hex_byte(line, at, &value)) return std::nullopt;
    bytes.push_back(value);
  }
  if (bytes.size() < 4 || bytes[0] != bytes.size() - 1) return std::nullopt;
  unsigned sum = 0;
  for (uint8_t value : bytes) sum += value;
  if ((sum & 0xFF) != 0xFF) return std::nullopt;
  SRecord record;
  record.type = type;
  record.address = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
  record.data.assign(bytes.begin() + 3, bytes.end() - 1);
  return record;
}

SrecordLoader::Status SrecordLoader::take_line(std::string_view line) {
  const std::optional<SRecord> record = parse_srecord(line);
  if (!record) return Status::kError;
  switch (record->type) {
    case '1': {
      uint16_t address = record->address;
      for (uint8_t value : record->data) bus_.write(address++, value);
      return Status::kMore;
    }
    case '9':
      if (record->address != 0) start_ = record->address;
      return Status::kDone;
    default:
      return Status::kMore;
  }
}

bool load_srecord_file(const std::string& path, Bus& bus, std::optional<uint16_t>* start,
                       std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = path + ": cannot be read";
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  SrecordLoader loader(bus);
  size_t line_number = 0;
  size_t begin = 0;
  const size_t end_of_text = text.find('\x1A');
  const std::string_view contents = std::string_view(text).substr(0, end_of_text);
  while (begin < contents.size()) {
    size_t end = contents.find('\n', begin);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view line = contents.substr(begin, end - begin);
    begin = end + 1;
    ++line_number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) continue;
    const SrecordLoader::Status status = loader.take_line(line);
    if (status == SrecordLoader::Status::kError) {
      *error = path + ": line " + std::to_string(line_number) + ": not a good S-record";
      return false;
    }
    if (status == SrecordLoader::Status::kDone) break;
  }
  *start = loader.start();
  return true;
}

}  // namespace evm
