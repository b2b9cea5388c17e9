#include "monitor/loaded_image.h"

namespace evm {

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325u;
constexpr uint64_t kFnvPrime = 0x100000001b3u;

uint64_t mix(uint64_t hash, uint8_t byte) { return (hash ^ byte) * kFnvPrime; }

}  // namespace

uint64_t LoadedImage::hash() const {
  uint64_t hash = kFnvOffset;
  for (size_t address = 0; address < Bus::kSize; ++address) {
    if (!present_.test(address)) continue;
    hash = mix(hash, static_cast<uint8_t>(address >> 8));
    hash = mix(hash, static_cast<uint8_t>(address));
    hash = mix(hash, bytes_[address]);
  }
  return hash;
}

}  // namespace evm
