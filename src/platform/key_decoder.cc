#include "platform/key_decoder.h"

#include <cstring>

namespace {

constexpr uint8_t kEsc = 0x1B;

struct SequenceKey {
  const char* sequence;  // without the leading ESC
  int scan;
};

// xterm, VT220 and linux console forms of the keys a PC keyboard reports as extended.
constexpr SequenceKey kSequences[] = {
    {"OP", 0x3B},   {"OQ", 0x3C},   {"OR", 0x3D},   {"OS", 0x3E},
    {"[11~", 0x3B}, {"[12~", 0x3C}, {"[13~", 0x3D}, {"[14~", 0x3E},
    {"[[A", 0x3B},  {"[[B", 0x3C},  {"[[C", 0x3D},  {"[[D", 0x3E},
    {"[15~", 0x3F}, {"[[E", 0x3F},  {"[17~", 0x40}, {"[18~", 0x41},
    {"[19~", 0x42}, {"[20~", 0x43}, {"[21~", 0x44},
    {"[H", 0x47},   {"[1~", 0x47},  {"OH", 0x47},
    {"[F", 0x4F},   {"[4~", 0x4F},  {"OF", 0x4F},
    {"[A", 0x48},   {"OA", 0x48},   {"[B", 0x50},   {"OB", 0x50},
    {"[C", 0x4D},   {"OC", 0x4D},   {"[D", 0x4B},   {"OD", 0x4B},
    {"[5~", 0x49},  {"[6~", 0x51},  {"[2~", 0x52},  {"[3~", 0x53},
};

bool is_csi_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool is_csi_middle(uint8_t b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

int scan_code_of_sequence(const char* sequence, size_t length) {
  for (const SequenceKey& key : kSequences) {
    if (std::strlen(key.sequence) == length && std::memcmp(key.sequence, sequence, length) == 0)
      return key.scan;
  }
  return 0;
}

int KeyDecoder::finish(int* out) {
  int scan = scan_code_of_sequence(reinterpret_cast<const char*>(sequence_) + 1, length_ - 1);
  length_ = 0;
  if (scan == 0) return 0;  // not in the table: swallowed whole
  out[0] = 0;
  out[1] = scan;
  return 2;
}

int KeyDecoder::feed(uint8_t byte, int* out) {
  if (length_ == 0) {
    if (byte == kEsc) {
      sequence_[length_++] = byte;
      return 0;
    }
    out[0] = byte;
    return 1;
  }
  if (length_ == 1) {
    if (byte == '[' || byte == 'O') {
      sequence_[length_++] = byte;
      return 0;
    }
    if (byte == kEsc) {  // the first ESC stood alone; the second may begin a sequence
      out[0] = kEsc;
      return 1;
    }
    length_ = 0;
    if (byte >= 0x20 && byte <= 0x7E) return 0;  // ESC + key (Alt): swallowed
    out[0] = kEsc;
    out[1] = byte;
    return 2;
  }
  if (byte == kEsc) {  // an unfinished sequence is dropped; a new one begins
    length_ = 0;
    sequence_[length_++] = byte;
    return 0;
  }
  if (length_ >= kMaxSequence - 1) {
    // Longer than any key: the rest of the sequence is swallowed up to its final byte.
    if (is_csi_final(byte) || !is_csi_middle(byte)) length_ = 0;
    return 0;
  }
  sequence_[length_++] = byte;
  if (sequence_[1] == 'O') return finish(out);
  // ESC [ [ X: the linux console's function keys.
  if (length_ == 3 && byte == '[') return 0;
  if (length_ == 4 && sequence_[2] == '[') return finish(out);
  if (is_csi_final(byte)) return finish(out);
  if (!is_csi_middle(byte)) length_ = 0;  // malformed: dropped
  return 0;
}

int KeyDecoder::timeout(int* out) {
  bool lone_escape = length_ == 1;
  length_ = 0;
  if (!lone_escape) return 0;
  out[0] = kEsc;
  return 1;
}
