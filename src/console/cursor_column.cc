#include "console/cursor_column.h"

#include <algorithm>
#include <cstdint>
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

void follow(uint8_t byte) {
  int width = screen_columns();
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
      break;
  }
  if (byte < 0x20 || byte == 0x7F || (byte & 0xC0) == 0x80) return;  // no room taken
  state.column = state.column > width ? 2 : state.column + 1;
}

}  // namespace

void cursor_column_follow(const char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) follow(static_cast<uint8_t>(data[i]));
}

int cursor_column() { return state.column; }

void reset_cursor_column() { state = CursorColumnState{}; }
