#include "platform/key_decoder.h"

#include <cstring>

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kNul = 0x00;
// The PC console's scan code of Ctrl-@, the key that gives the character 0.
constexpr int kCtrlAtScan = 0x03;

struct SequenceKey {
  const char* sequence;  // without the leading ESC
  int scan;
};

// xterm, VT220 and linux console forms of the keys a PC keyboard reports as extended.
constexpr SequenceKey kSequences[] = {
    {"OP", 0x3B},   {"OQ", 0x3C},   {"OR", 0x3D},   {"OS", 0x3E},   {"[11~", 0x3B}, {"[12~", 0x3C},
    {"[13~", 0x3D}, {"[14~", 0x3E}, {"[[A", 0x3B},  {"[[B", 0x3C},  {"[[C", 0x3D},  {"[[D", 0x3E},
    {"[15~", 0x3F}, {"[[E", 0x3F},  {"[17~", 0x40}, {"[18~", 0x41}, {"[19~", 0x42}, {"[20~", 0x43},
    {"[21~", 0x44}, {"[H", 0x47},   {"[1~", 0x47},  {"OH", 0x47},   {"[F", 0x4F},   {"[4~", 0x4F},
    {"OF", 0x4F},   {"[A", 0x48},   {"OA", 0x48},   {"[B", 0x50},   {"OB", 0x50},   {"[C", 0x4D},
    {"OC", 0x4D},   {"[D", 0x4B},   {"OD", 0x4B},   {"[5~", 0x49},  {"[6~", 0x51},  {"[2~", 0x52},
    {"[3~", 0x53},
};

bool is_control(uint8_t b) { return b < 0x20; }
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// Parameter bytes (0x30-0x3F, with the private markers < = > ?) and intermediate bytes
// (0x20-0x2F) of a control sequence.
bool is_middle(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) and ESC X (SOS) open a string.
bool opens_string(uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

// A byte typed as a key: NUL is the PC's Ctrl-@ pair, everything else its own code.
int key_of_byte(uint8_t byte, int* out) {
  if (byte == kNul) {
    out[0] = 0;
    out[1] = kCtrlAtScan;
    return 2;
  }
  out[0] = byte;
  return 1;
}

}  // namespace

namespace {

// The scan code of a complete escape sequence (without its ESC), or 0 when the
// sequence is not in the table.
int scan_code_of_sequence(const char* sequence, size_t length) {
  for (const SequenceKey& key : kSequences) {
    if (std::strlen(key.sequence) == length && std::memcmp(key.sequence, sequence, length) == 0)
      return key.scan;
  }
  return 0;
}

}  // namespace

void KeyDecoder::begin(State state) {
  state_ = state;
  if (state == State::kEscape) {
    kept_length_ = 0;
    swallowed_ = 0;
  }
}

void KeyDecoder::keep(uint8_t byte) {
  if (kept_length_ < kMaxKept) kept_[kept_length_++] = byte;
}

int KeyDecoder::finish(int* out) {
  state_ = State::kGround;
  int scan = scan_code_of_sequence(reinterpret_cast<const char*>(kept_), kept_length_);
  if (scan == 0) return 0;  // not in the table: swallowed whole
  out[0] = 0;
  out[1] = scan;
  return 2;
}

int KeyDecoder::abort_with_control(uint8_t byte, int* out) {
  state_ = State::kGround;
  return key_of_byte(byte, out);
}

int KeyDecoder::feed(uint8_t byte, int* out) {
  if (state_ == State::kGround) {
    if (byte == kEsc) {
      begin(State::kEscape);
      return 0;
    }
    return key_of_byte(byte, out);
  }
  if (++swallowed_ > kMaxSwallowed) {  // no terminal sends this much: plain keys again
    state_ = State::kGround;
    return key_of_byte(byte, out);
  }
  switch (state_) {
    case State::kEscape:
      return feed_escape(byte, out);
    case State::kCsi:
      return feed_csi(byte, out);
    case State::kSs3:
      return feed_ss3(byte, out);
    case State::kLinuxFunction:
      return feed_linux_function(byte, out);
    case State::kMouse:
      // X10 mouse report: three bytes of button and position, whatever their values.
      if (--mouse_bytes_left_ == 0) state_ = State::kGround;
      return 0;
    case State::kString:
    case State::kStringEscape:
      return feed_string(byte, out);
    case State::kGround:
      break;
  }
  return 0;
}

int KeyDecoder::feed_escape(uint8_t byte, int* out) {
  if (byte == '[' || byte == 'O') {
    keep(byte);
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    return 0;
  }
  if (opens_string(byte)) {
    state_ = State::kString;
    return 0;
  }
  if (byte == kEsc) {  // the first ESC stood alone; the second may begin a sequence
    begin(State::kEscape);
    out[0] = kEsc;
    return 1;
  }
  state_ = State::kGround;
  if (byte >= 0x20 && byte <= 0x7E) return 0;  // ESC + key (Alt): swallowed
  out[0] = kEsc;
  return 1 + key_of_byte(byte, out + 1);
}

int KeyDecoder::feed_csi(uint8_t byte, int* out) {
  if (byte == kEsc) {  // an unfinished sequence is dropped; a new one begins
    begin(State::kEscape);
    return 0;
  }
  if (is_control(byte)) return abort_with_control(byte, out);
  keep(byte);
  if (kept_length_ == 2 && byte == '[') {  // ESC [ [ X: the linux console's function keys
    state_ = State::kLinuxFunction;
    return 0;
  }
  if (kept_length_ == 2 && byte == 'M') {  // ESC [ M: a mouse report in X10 form
    state_ = State::kMouse;
    mouse_bytes_left_ = 3;
    return 0;
  }
  if (is_final(byte)) return finish(out);
  if (!is_middle(byte)) state_ = State::kGround;  // malformed: dropped
  return 0;
}

int KeyDecoder::feed_linux_function(uint8_t byte, int* out) {
  if (byte == kEsc) {
    begin(State::kEscape);
    return 0;
  }
  if (is_control(byte)) return abort_with_control(byte, out);
  keep(byte);
  return finish(out);
}

int KeyDecoder::feed_ss3(uint8_t byte, int* out) {
  if (byte == kEsc) {
    begin(State::kEscape);
    return 0;
  }
  if (is_control(byte)) return abort_with_control(byte, out);
  keep(byte);
  if (is_final(byte)) return finish(out);
  if (!is_middle(byte)) state_ = State::kGround;
  return 0;
}

int KeyDecoder::feed_string(uint8_t byte, int* out) {
  if (state_ == State::kStringEscape) {
    if (byte == '\\') {  // ESC \ (ST) ends the string
      state_ = State::kGround;
      return 0;
    }
    // Any other ESC ends the string there and begins a sequence of its own.
    begin(State::kEscape);
    return byte == kEsc ? 0 : feed_escape(byte, out);
  }
  if (byte == kBel) {
    state_ = State::kGround;
    return 0;
  }
  if (byte == kEsc) {
    state_ = State::kStringEscape;
    return 0;
  }
  if (is_control(byte)) return abort_with_control(byte, out);
  return 0;
}

int KeyDecoder::wait_ms() const {
  switch (state_) {
    case State::kGround:
      return 0;
    case State::kEscape:
      return kEscapeWaitMs;
    default:
      return kSequenceGapMs;
  }
}

int KeyDecoder::timeout(int* out) {
  bool lone_escape = state_ == State::kEscape;
  state_ = State::kGround;
  if (!lone_escape) return 0;
  out[0] = kEsc;
  return 1;
}
