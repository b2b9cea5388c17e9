// The key decoder on raw terminal byte streams, with the time-outs falling between
// bytes wherever the input says. It never writes more than three codes, every code is a
// byte, a 0 is always followed in the same feed by a known scan code (Ctrl-@'s 3 for a
// NUL), a pending sequence always has a wait, and whatever came before, a time-out and
// a plain key give that key.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/key_decoder.h"

namespace {

constexpr int kMostCodes = KeyDecoder::kMaxCodes;

bool is_scan_code(int code) { return code == 0x03 || (code >= 0x3B && code <= 0x53); }

// A 0 never stands alone: the next code of the same feed is its scan code.
void check_codes(const int* codes, int count) {
  fuzz_check(count >= 0 && count <= kMostCodes, "a feed gave " + std::to_string(count) + " codes");
  for (int i = 0; i < count; ++i) {
    fuzz_check(codes[i] >= 0 && codes[i] <= 0xFF,
               "a code outside a byte: " + std::to_string(codes[i]));
    if (codes[i] != 0) continue;
    fuzz_check(i + 1 < count && is_scan_code(codes[i + 1]), "0 followed by no scan code");
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  // The time-out marks come off the end of the input, the bytes off the front.
  std::string bytes = provider.ConsumeRandomLengthString(size);
  KeyDecoder decoder;
  auto codes = std::make_unique<int[]>(kMostCodes);  // exactly what a caller must provide
  for (char c : bytes) {
    int count = decoder.feed(static_cast<uint8_t>(c), codes.get());
    check_codes(codes.get(), count);
    fuzz_check(decoder.pending() == (decoder.wait_ms() > 0), "a pending sequence without a wait");
    if (decoder.pending() && provider.ConsumeBool()) {
      count = decoder.timeout(codes.get());
      fuzz_check(count <= 1, "a time-out gave more than one code");
      check_codes(codes.get(), count);
    }
  }
  int count = decoder.timeout(codes.get());
  check_codes(codes.get(), count);
  fuzz_check(!decoder.pending(), "still pending after a time-out");
  count = decoder.feed('q', codes.get());
  fuzz_check(count == 1 && codes[0] == 'q', "a plain key after a time-out did not come through");
  return 0;
}
