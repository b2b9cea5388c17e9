#include "peripherals/vcd_trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace evm {

namespace {

constexpr size_t kBufferSize = 1 << 16;

// One letter a pin: readers take '#', '$' and digits for stamps, keywords and values, and
// some take x and z for levels, so those are left out.
constexpr char kIdentifiers[] = "abcdefghijklmnopqrstuvwyABCDEFGHIJKLMNOPQRSTUVWY";
static_assert(sizeof kIdentifiers - 1 >= pin::kCount);

char identifier(unsigned index) { return kIdentifiers[index]; }

void write_levels(std::FILE* file, PinLevels changed, PinLevels levels) {
  for (unsigned index = 0; index < pin::kCount; ++index) {
    if (((changed & kPinsPresent) >> index & 1) == 0) continue;
    std::fprintf(file, "%c%c\n", (levels >> index & 1) ? '1' : '0', identifier(index));
  }
}

}  // namespace

VcdTrace::~VcdTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

bool VcdTrace::open(const std::string& path, PinLevels levels, std::string* error) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  // The format's time units are powers of ten of a second; the bus cycle is none of them,
  // so the stamps count cycles and the comment says so (500 ns each at 2 MHz).
  std::fputs(
      "$comment evmsim pin trace: one time unit is one bus cycle $end\n"
      "$timescale 1 us $end\n$scope module c8 $end\n",
      file_);
  for (unsigned index = 0; index < pin::kCount; ++index) {
    if ((kPinsPresent >> index & 1) == 0) continue;
    std::fprintf(file_, "$var wire 1 %c %s $end\n", identifier(index), pin_name(index).c_str());
  }
  std::fputs("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n", file_);
  write_levels(file_, kPinsPresent, levels);
  std::fputs("$end\n", file_);
  levels_ = levels;
  return true;
}

void VcdTrace::stamp(uint64_t cycle) {
  if (cycle == last_stamp_) return;
  std::fprintf(file_, "#%" PRIu64 "\n", cycle);
  last_stamp_ = cycle;
}

void VcdTrace::pins_changed(uint64_t cycle, PinLevels levels) {
  const PinLevels changed = (levels ^ levels_) & kPinsPresent;
  if (file_ == nullptr || changed == 0) return;
  stamp(cycle);
  write_levels(file_, changed, levels);
  levels_ = levels;
}

bool VcdTrace::finish(uint64_t cycle, std::string* error) {
  if (file_ == nullptr) return true;
  stamp(cycle);
  const bool failed = std::ferror(file_) != 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed || !closed) {
    *error = path_ + ": the trace could not be written whole";
    return false;
  }
  return true;
}

}  // namespace evm
