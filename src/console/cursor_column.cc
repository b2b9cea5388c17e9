#include "console/cursor_column.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/screen_size.h"

namespace {

constexpr int kTabWidth = 8;
constexpr size_t kLongestParameters = 16;
// A parameter's number stops growing here, wider than any screen: a board may send
// sixteen digits.
constexpr int kLargestParameter = 9999;

struct CursorColumnState {
  int column = 1;
  enum class Escape { kNone, kStarted, kSequence } escape = Escape::kNone;
  std::string parameters;  // of the control sequence being read
};
CursorColumnState state;

// The numbers of a control sequence's parameters, 0 for one left out, at most
// kLargestParameter.
int parameter(const std::string& parameters, int index) {
  size_t at = 0;
  for (int i = 0; i < index; ++i) {
    at = parameters.find(';', at);
    if (at == std::string::npos) return 0;
    ++at;
  }
  int value = 0;
  while (at < parameters.size() && parameters[at] >= '0' && parameters[at] <= '9')
    value = std::min(value * 10 + (parameters[at++] - '0'), kLargestParameter);
  return value;
}

void act_on_sequence(char command) {
  int width = screen_columns();
  int column = std::min(state.column, width);
  int n = std::max(parameter(state.parameters, 0), 1);
  switch (command) {
    case 'H':
    case 'f':
      state.column = std::clamp(parameter(state.parameters, 1), 1, width);
      break;
    case 'D':
      state.column = std::max(column - n, 1);
      break;
    case 'C':
      state.column = std::min(column + n, width);
      break;
    case 'G':
      state.column = std::clamp(n, 1, width);
      break;
    case 'A':
    case 'B':
      state.column = column;
      break;
    default:
      break;  // colours, erasing, modes: the cursor stays
  }
}

// A run of n characters that take a column each, from the column the cursor stands in:
// a character in the last column leaves the cursor one past it, and the next one wraps
// to column 2 of the next row.
void advance(size_t n, int width) {
  const int64_t pending = width + 1;  // one past the last column, waiting to wrap
  // A column past the row (the screen has narrowed since) waits to wrap as well.
  const int64_t reached = std::min<int64_t>(state.column, pending) + static_cast<int64_t>(n);
  if (reached <= pending) {
    state.column = static_cast<int>(reached);
    return;
  }
  state.column = 2 + static_cast<int>((reached - pending - 1) % width);
}

void follow(uint8_t byte, int width) {
  if (state.escape == CursorColumnState::Escape::kStarted) {
    state.escape =
        byte == '[' ? CursorColumnState::Escape::kSequence : CursorColumnState::Escape::kNone;
    state.parameters.clear();
    return;
  }
  if (state.escape == CursorColumnState::Escape::kSequence) {
    if (byte >= 0x40 && byte <= 0x7E) {
      state.escape = CursorColumnState::Escape::kNone;
      act_on_sequence(static_cast<char>(byte));
    } else if (state.parameters.size() < kLongestParameters) {
      state.parameters.push_back(static_cast<char>(byte));
    }
    return;
  }
  switch (byte) {
    case 0x1B:
      state.escape = CursorColumnState::Escape::kStarted;
      return;
    case '\r':
    case '\n':  // the terminal's output processing makes it CR LF
      state.column = 1;
      return;
    case '\b':
      state.column = state.column > width ? width - 1 : std::max(state.column - 1, 1);
      return;
    case '\t':
      state.column =
          std::min(((std::min(state.column, width) - 1) / kTabWidth + 1) * kTabWidth + 1, width);
      return;
    default:
      break;  // the other controls take no room
  }
}

bool takes_no_control(uint8_t byte) { return byte >= 0x20 && byte != 0x7F; }

// Where the text after its last CR or LF begins, with the cursor moved to column 1 for
// it, when nothing before that line end can begin a control sequence; otherwise 0. Text
// of many lines is then followed from its last line only.
size_t after_last_line_end(const uint8_t* bytes, size_t length) {
  if (state.escape != CursorColumnState::Escape::kNone) return 0;
  const auto* lf = static_cast<const uint8_t*>(memrchr(bytes, '\n', length));
  const auto* cr = static_cast<const uint8_t*>(memrchr(bytes, '\r', length));
  const uint8_t* last = !lf ? cr : !cr ? lf : std::max(lf, cr);
  if (!last || std::memchr(bytes, 0x1B, static_cast<size_t>(last - bytes))) return 0;
  state.column = 1;
  return static_cast<size_t>(last - bytes) + 1;
}

}  // namespace

// Most of what is written is runs of printable text: each run is counted in one tight
// loop (UTF-8 continuation bytes take no column) and the cursor moved once for it; only
// controls and sequences go through the byte-wise follower.
void cursor_column_follow(const char* data, size_t length) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  const int width = std::max(screen_columns(), 1);
  size_t i = after_last_line_end(bytes, length);
  while (i < length) {
    if (state.escape == CursorColumnState::Escape::kNone && takes_no_control(bytes[i])) {
      size_t columns = 0;
      for (; i < length && takes_no_control(bytes[i]); ++i) columns += (bytes[i] & 0xC0) != 0x80;
      advance(columns, width);
      continue;
    }
    follow(bytes[i++], width);
  }
}

int cursor_column() { return state.column; }

void reset_cursor_column() { state = CursorColumnState{}; }
