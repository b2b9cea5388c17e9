#include "console/board_controls.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEnq = 0x05;
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;

// Bytes that the fast path stops at: ESC, ENQ and everything from 0x80.
bool stops_fast_path(uint8_t byte) { return byte == kEsc || byte == kEnq || byte >= 0x80; }

// Whether any of the eight bytes packed in `word` is `byte`.
bool has_byte(uint64_t word, uint8_t byte) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  const uint64_t zero_where_equal = word ^ (kOnes * byte);
  return ((zero_where_equal - kOnes) & ~zero_where_equal & kHighs) != 0;
}

// Whether eight bytes hold none the fast path stops at, tested at once.
bool plain_word(const uint8_t* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return (word & 0x8080808080808080u) == 0 && !has_byte(word, kEsc) && !has_byte(word, kEnq);
}

size_t plain_run(const uint8_t* bytes, size_t count) {
  size_t i = 0;
  while (i + sizeof(uint64_t) <= count && plain_word(bytes + i)) i += sizeof(uint64_t);
  while (i < count && !stops_fast_path(bytes[i])) ++i;
  return i;
}

bool is_c0(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

void put(uint8_t byte, uint8_t** out) { *(*out)++ = byte; }

}  // namespace

void BoardControlFilter::reset() {
  state_ = State::kText;
  continuation_ = 0;
  length_ = 0;
  too_long_ = false;
}

const uint8_t* BoardControlFilter::filter(const uint8_t* bytes, size_t count, uint8_t* out,
                                          size_t* shown) {
  size_t run = state_ == State::kText && continuation_ == 0 ? plain_run(bytes, count) : 0;
  if (run == count) {
    *shown = count;
    return bytes;
  }
  std::memcpy(out, bytes, run);
  uint8_t* at = out + run;
  for (size_t i = run; i < count;) {
    if (state_ == State::kText && continuation_ == 0) {
      size_t n = plain_run(bytes + i, count - i);
      std::memcpy(at, bytes + i, n);
      at += n;
      i += n;
      if (i == count) break;
    }
    step(bytes[i++], &at);
  }
  *shown = static_cast<size_t>(at - out);
  return out;
}

void BoardControlFilter::step(uint8_t byte, uint8_t** out) {
  switch (state_) {
    case State::kText:
    case State::kUtf8Lead:
      return step_text(byte, out);
    case State::kEscape:
    case State::kEscapeIntermediate:
      return step_escape(byte, out);
    case State::kCsi:
      return step_csi(byte, out);
    case State::kString:
      if (byte == kEsc) state_ = State::kStringEscape;
      if (byte == kBel || byte == kCan || byte == kSub) state_ = State::kText;
      return;
    case State::kStringEscape:
      state_ = State::kText;
      if (byte == '\\') return;  // ST: the string has ended
      // Another sequence begins: the string ended where it began.
      length_ = 0;
      sequence_[length_++] = kEsc;
      state_ = State::kEscape;
      return step_escape(byte, out);
  }
}

void BoardControlFilter::step_text(uint8_t byte, uint8_t** out) {
  if (state_ == State::kUtf8Lead) {
    state_ = State::kText;
    if (byte >= 0x80 && byte <= 0x9F) return;  // U+0080 to U+009F: a C1 control
    put(0xC2, out);
    if (byte >= 0xA0 && byte <= 0xBF) return put(byte, out);
  }
  if (byte == kEsc) {
    continuation_ = 0;
    length_ = 0;
    too_long_ = false;
    sequence_[length_++] = byte;
    state_ = State::kEscape;
    return;
  }
  if (byte == kEnq) return;
  if (byte < 0x80) {
    continuation_ = 0;
    return put(byte, out);
  }
  if (byte <= 0xBF) {
    if (continuation_ > 0) {
      --continuation_;
      return put(byte, out);
    }
    if (byte <= 0x9F) return;  // a raw C1 control
    return put(byte, out);
  }
  continuation_ = 0;
  if (byte == 0xC2) {
    state_ = State::kUtf8Lead;
    return;
  }
  if (byte >= 0xC3 && byte <= 0xDF) continuation_ = 1;
  if (byte >= 0xE0 && byte <= 0xEF) continuation_ = 2;
  if (byte >= 0xF0 && byte <= 0xF4) continuation_ = 3;
  put(byte, out);
}

void BoardControlFilter::end_sequence(bool shown, uint8_t** out) {
  if (shown && !too_long_) {
    std::memcpy(*out, sequence_, length_);
    *out += length_;
  }
  length_ = 0;
  too_long_ = false;
  state_ = State::kText;
}

// What every sequence does with a byte alike: CAN and SUB cancel it, an ESC begins
// another, a control inside it drops it and is taken as text; any other byte is kept.
// Returns whether the byte was kept, for the sequence's own step to act on.
bool BoardControlFilter::keep_sequence_byte(uint8_t byte, uint8_t** out) {
  if (byte == kCan || byte == kSub) {
    end_sequence(false, out);
    return false;
  }
  if (byte == kEsc) {
    length_ = 1;
    too_long_ = false;
    state_ = State::kEscape;
    return false;
  }
  if (is_c0(byte) || byte >= 0x80) {
    end_sequence(false, out);
    step_text(byte, out);
    return false;
  }
  if (length_ < kLongestSequence) {
    sequence_[length_++] = byte;
  } else {
    too_long_ = true;
  }
  return true;
}

void BoardControlFilter::step_escape(uint8_t byte, uint8_t** out) {
  if (!keep_sequence_byte(byte, out)) return;
  if (byte >= 0x20 && byte <= 0x2F) {
    state_ = State::kEscapeIntermediate;
    return;
  }
  const bool native = mode_ == BoardControls::kNative;
  if (state_ == State::kEscapeIntermediate) {
    // ESC ( x and ESC ) x choose a character set; nothing else with an intermediate.
    char intermediate = static_cast<char>(sequence_[1]);
    return end_sequence(native && length_ == 3 && (intermediate == '(' || intermediate == ')'),
                        out);
  }
  switch (byte) {
    case '[':
      state_ = State::kCsi;
      return;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      length_ = 0;
      state_ = State::kString;
      return;
    case '7':
    case '8':
    case 'D':
    case 'E':
    case 'M':
      return end_sequence(native, out);
    default:
      return end_sequence(false, out);
  }
}

void BoardControlFilter::step_csi(uint8_t byte, uint8_t** out) {
  if (!keep_sequence_byte(byte, out)) return;
  if (byte >= 0x40 && byte <= 0x7E) end_sequence(csi_passes(byte), out);
}

// sequence_ holds ESC [ parameters and the final byte.
bool BoardControlFilter::csi_passes(uint8_t final_byte) const {
  if (too_long_) return false;
  const size_t parameters_end = length_ - 1;
  const bool native = mode_ == BoardControls::kNative;
  if (parameters_end > 2 && sequence_[2] == '?') {
    // Of the private modes only the cursor's visibility, in native mode.
    return native && parameters_end == 5 && sequence_[3] == '2' && sequence_[4] == '5' &&
           (final_byte == 'h' || final_byte == 'l');
  }
  for (size_t i = 2; i < parameters_end; ++i) {
    uint8_t c = sequence_[i];
    if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) return false;  // markers, intermediates
  }
  if (std::strchr("ABCDEFGHfdJKm", final_byte)) return true;
  return native && std::strchr("LM@PXSTrsu`aeIZ", final_byte);
}
