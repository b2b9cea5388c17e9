#include "console/plain_text.h"

#include <algorithm>
#include <cstdlib>

#include "console/keys.h"

namespace {

bool is_parameter_byte(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool is_final_byte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }
// ESC ] (OSC), P (DCS), X (SOS), ^ (PM) and _ (APC) open a string ended by BEL or ESC \.
bool opens_string(unsigned char byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

}  // namespace

void PlainText::feed(const char* data, size_t length, std::string* out) {
  for (size_t i = 0; i < length; ++i) take(static_cast<unsigned char>(data[i]), out);
}

void PlainText::finish(std::string* out) {
  if (holds_text()) end_line(out);
  line_.clear();
  column_ = 0;
  escape_ = Escape::kNone;
}

void PlainText::take(unsigned char byte, std::string* out) {
  if (escape_ != Escape::kNone && take_escape(byte, out)) return;
  switch (byte) {
    case '\n':
      end_line(out);
      return;
    case '\r':
      column_ = 0;
      return;
    case kBackspace:
      if (column_ > 0) --column_;
      return;
    case ESC:
      escape_ = Escape::kStarted;
      parameters_.clear();
      return;
    default:
      break;
  }
  if (byte == '\t' || (byte >= 0x20 && byte != kDelete)) put(byte, out);
}

bool PlainText::take_escape(unsigned char byte, std::string* out) {
  switch (escape_) {
    case Escape::kStarted:
      if (byte == ESC) return true;
      string_length_ = 0;
      if (byte == '[') {
        escape_ = Escape::kControl;
      } else if (opens_string(byte)) {
        escape_ = Escape::kString;
      } else {
        // ESC ( B and the like: intermediate bytes, then the final one.
        escape_ = byte >= 0x20 && byte <= 0x2F ? Escape::kIntermediate : Escape::kNone;
      }
      return true;
    case Escape::kIntermediate:
      if (byte >= 0x20 && byte <= 0x2F) return true;
      escape_ = Escape::kNone;
      return byte >= 0x30 && byte <= 0x7E;
    case Escape::kControl:
      if (is_final_byte(byte)) {
        escape_ = Escape::kNone;
        act_on_sequence(byte, out);
        return true;
      }
      escape_ = Escape::kNone;
      if (!is_parameter_byte(byte)) return false;
      if (parameters_.size() >= kLongestParameters) return true;
      parameters_ += static_cast<char>(byte);
      escape_ = Escape::kControl;
      return true;
    case Escape::kString:
      if (byte == kBell || ++string_length_ > kLongestString) {
        escape_ = Escape::kNone;
      } else if (byte == ESC) {
        escape_ = Escape::kStringEscape;
      }
      return true;
    case Escape::kStringEscape:
      escape_ = Escape::kNone;  // ESC \ ends the string; anything else ends it as well
      return byte == '\\';
    case Escape::kNone:
      break;
  }
  return false;
}

void PlainText::act_on_sequence(unsigned char final, std::string* out) {
  if (final == 'H' || final == 'f' || final == 'J') {
    if (holds_text()) end_line(out);
    return;
  }
  if (final == 'D' || final == 'C') {
    size_t n = parameters_.empty() ? 1 : std::strtoul(parameters_.c_str(), nullptr, 10);
    if (n == 0) n = 1;
    if (final == 'D') {
      column_ = n > column_ ? 0 : column_ - n;
    } else {
      column_ = std::min(column_ + n, kLongestLine - 1);
    }
  }
}

void PlainText::put(unsigned char byte, std::string* out) {
  if (column_ > line_.size()) line_.append(column_ - line_.size(), ' ');  // moved right past it
  if (column_ < line_.size()) {
    line_[column_] = static_cast<char>(byte);
  } else {
    line_.push_back(static_cast<char>(byte));
  }
  ++column_;
  if (line_.size() >= kLongestLine) end_line(out);
}

bool PlainText::holds_text() const { return line_.find_first_not_of(" \t") != std::string::npos; }

void PlainText::end_line(std::string* out) {
  size_t end = line_.find_last_not_of(" \t");
  if (end == std::string::npos && !any_text_) {
    column_ = 0;
    line_.clear();
    return;
  }
  any_text_ = true;
  out->append(line_, 0, end == std::string::npos ? 0 : end + 1);
  out->push_back('\n');
  line_.clear();
  column_ = 0;
}
