#include "console/visible_text.h"

namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;
// UTF-8 writes U+0080 to U+009F as this lead byte and a continuation of 0x80 to 0x9F.
constexpr unsigned char kC1Lead = 0xC2;

bool is_c1(unsigned char c) { return c >= kC1First && c <= kC1Last; }
bool is_continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// How many continuation bytes a UTF-8 lead byte announces (0 for any other byte).
int continuations_after(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 1;
  if (c >= 0xE0 && c <= 0xEF) return 2;
  if (c >= 0xF0 && c <= 0xF4) return 3;
  return 0;
}

void append_c1(std::string& out, unsigned char c) {
  out += "^[";
  out += static_cast<char>(c - 0x40);
}

}  // namespace

std::string visible_text(const char* text) {
  std::string out;
  int continuations_left = 0;  // of the UTF-8 character being copied
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if (continuations_left > 0 && is_continuation(c)) {
      out += static_cast<char>(c);
      --continuations_left;
      continue;
    }
    continuations_left = 0;
    if (c < 0x20) {
      out += '^';
      out += static_cast<char>(c + 0x40);
    } else if (c == kDelete) {
      out += "^?";
    } else if (c == kC1Lead && is_c1(p[1])) {
      append_c1(out, *++p);
    } else if (is_c1(c)) {
      append_c1(out, c);  // a lone byte: a terminal in an 8-bit mode takes it as C1
    } else {
      continuations_left = continuations_after(c);
      out += static_cast<char>(c);
    }
  }
  return out;
}
