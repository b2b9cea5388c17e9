// Motorola S-records with 16-bit addresses (S0, S1, S5, S9), and loading them into memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bus.h"
#include "monitor/loaded_image.h"

namespace evm {

struct SRecord {
  char type = '0';  // '0', '1', '5' or '9'
  uint16_t address = 0;
  std::vector<uint8_t> data;
};

// Parses one record without its line end. Empty for anything but an S0, S1, S5 or S9 record
// whose hex digits are good, whose count matches its length and whose checksum is right.
std::optional<SRecord> parse_srecord(std::string_view line);

// Stores the records of one load, line by line.
class SrecordLoader {
 public:
  enum class Status {
    kMore,
    kDone,
    kBadRecord,  // not a good record: bad digit, count or checksum, or another type
    kPastTop,    // an S1 record whose data would run past $FFFF
  };

  // image, when given, keeps every byte stored.
  explicit SrecordLoader(Bus& bus, LoadedImage* image = nullptr) : bus_(bus), image_(image) {}

  // Takes one record line: S1 data is written to memory, S0 and S5 are skipped, S9 ends the
  // load (kDone). kBadRecord or kPastTop, with nothing written, for a record the board
  // cannot take.
  Status take_line(std::string_view line);

  // The start address of the S9 record when it was not 0.
  std::optional<uint16_t> start() const { return start_; }

 private:
  Bus& bus_;
  LoadedImage* image_;
  std::optional<uint16_t> start_;
};

// True for the statuses that end a load with an error.
constexpr bool load_refused(SrecordLoader::Status status) {
  return status == SrecordLoader::Status::kBadRecord || status == SrecordLoader::Status::kPastTop;
}

// Loads the text of an S-record file (lines ending in LF or CR LF; Ctrl-Z ends it) into
// memory and sets start from its S9 record. False with error filled ("line N: ...") at the
// first record the board cannot take. image, when given, keeps every byte stored.
bool load_srecord_text(std::string_view text, Bus& bus, std::optional<uint16_t>* start,
                       std::string* error, LoadedImage* image = nullptr);

}  // namespace evm
