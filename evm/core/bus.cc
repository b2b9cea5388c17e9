#include "core/bus.h"

namespace evm {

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

uint8_t Bus::peek_low(uint16_t address) const {
  return io_ != nullptr ? io_->peek(static_cast<uint8_t>(address)) : memory_[address];
}

}  // namespace evm
