#include "core/bus.h"

namespace evm {

namespace {

constexpr uint16_t kStackBottom = 0x00C0;

}  // namespace

uint8_t Bus::read_low(uint16_t address) {
  return io_ != nullptr ? io_->read(static_cast<uint8_t>(address)) : memory_[address];
}

void Bus::write_low(uint16_t address, uint8_t value) {
  if (io_ != nullptr) {
    io_->write(static_cast<uint8_t>(address), value);
  } else {
    memory_[address] = value;
  }
}

void Bus::write_checked(uint16_t address, uint8_t value) {
  if (address < IoSpace::kSize) return write_low(address, value);
  if (checking_) {
    if (address == kStackBottom) wrote_stack_bottom_ = true;
    const Region where = region(address);
    if (where == Region::kRom || where == Region::kUnused) {
      if (fault_.region == Region::kRam) fault_ = {where, address};
      return;  // ROM keeps its byte
    }
  }
  memory_[address] = value;
}

uint8_t Bus::peek_low(uint16_t address) const {
  return io_ != nullptr ? io_->peek(static_cast<uint8_t>(address)) : memory_[address];
}

}  // namespace evm
