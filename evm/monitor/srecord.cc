#include "monitor/srecord.h"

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
  if (!record) return Status::kBadRecord;
  switch (record->type) {
    case '1': {
      // The address does not wrap: a record that would go on at $0000 is refused whole.
      if (record->address + record->data.size() > Bus::kSize) return Status::kPastTop;
      uint16_t address = record->address;
      for (uint8_t value : record->data) {
        if (image_ != nullptr) image_->store(address, value);
        bus_.write(address++, value);
      }
      return Status::kMore;
    }
    case '9':
      if (record->address != 0) start_ = record->address;
      return Status::kDone;
    default:
      return Status::kMore;
  }
}

bool load_srecord_text(std::string_view text, Bus& bus, std::optional<uint16_t>* start,
                       std::string* error, LoadedImage* image) {
  SrecordLoader loader(bus, image);
  size_t line_number = 0;
  size_t begin = 0;
  const std::string_view contents = text.substr(0, text.find('\x1A'));
  while (begin < contents.size()) {
    size_t end = contents.find('\n', begin);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view line = contents.substr(begin, end - begin);
    begin = end + 1;
    ++line_number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) continue;
    const SrecordLoader::Status status = loader.take_line(line);
    if (load_refused(status)) {
      *error = "line " + std::to_string(line_number) +
               (status == SrecordLoader::Status::kPastTop ? ": the record runs past $FFFF"
                                                          : ": not a good S-record");
      return false;
    }
    if (status == SrecordLoader::Status::kDone) break;
  }
  *start = loader.start();
  return true;
}

}  // namespace evm
