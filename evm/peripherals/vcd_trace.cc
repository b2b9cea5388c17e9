#include "peripherals/vcd_trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string>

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

constexpr uint64_t kFemtoPerSecond = 1000000000000000;
constexpr uint64_t kFemtoPerNano = 1000000;

// The coarsest unit of the format that divides one bus cycle at clock_hz, in fs; 0 when
// none does (the cycle is not a whole number of femtoseconds).
uint64_t exact_unit(unsigned clock_hz) {
  if (kFemtoPerSecond % clock_hz != 0) return 0;
  const uint64_t cycle_fs = kFemtoPerSecond / clock_hz;
  for (uint64_t unit = 100000000000000; unit > 0; unit /= 10) {
    if (cycle_fs % unit == 0) return unit;
  }
  return 1;
}

// "100 ns" for 100000000 fs.
std::string unit_text(uint64_t unit_fs) {
  static constexpr const char* kNames[] = {"fs", "ps", "ns", "us", "ms", "s"};
  unsigned name = 0;
  while (unit_fs >= 1000 && name < 5) {
    unit_fs /= 1000;
    ++name;
  }
  return std::to_string(unit_fs) + " " + kNames[name];
}

}  // namespace

VcdTrace::~VcdTrace() {
  if (file_ != nullptr) std::fclose(file_);
}

bool VcdTrace::open(const std::string& path, PinLevels levels, unsigned clock_hz,
                    std::string* error) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  clock_hz_ = clock_hz;
  if (clock_hz == 0) {
    // Unpaced, the board has no true time: the stamps count cycles and the comment says so.
    unit_fs_ = 0;
    std::fputs(
        "$comment evmsim pin trace: one time unit is one bus cycle (--clock 0) $end\n"
        "$timescale 1 us $end\n",
        file_);
  } else {
    const uint64_t exact = exact_unit(clock_hz);
    unit_fs_ = exact != 0 ? exact : kFemtoPerNano;
    std::fprintf(file_,
                 "$comment evmsim pin trace: true time at a bus clock of %u Hz%s $end\n"
                 "$timescale %s $end\n",
                 clock_hz, exact != 0 ? "" : ", rounded to the ns", unit_text(unit_fs_).c_str());
  }
  std::fputs("$scope module c8 $end\n", file_);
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

uint64_t VcdTrace::time_of(uint64_t cycle) const {
  if (unit_fs_ == 0) return cycle;
  // cycle x (fs a cycle) / (fs a unit), in 128 bits so that no board time overflows.
  const auto fs = static_cast<unsigned __int128>(cycle) * kFemtoPerSecond;
  const unsigned __int128 units = (fs + unit_fs_ * clock_hz_ / 2) / (unit_fs_ * clock_hz_);
  return static_cast<uint64_t>(units);
}

void VcdTrace::stamp(uint64_t cycle) {
  const uint64_t time = time_of(cycle);
  if (time == last_stamp_) return;
  std::fprintf(file_, "#%" PRIu64 "\n", time);
  last_stamp_ = time;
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
