#include "console/screen_size.h"

#include <algorithm>
#include <cstdio>

#include "platform/seams.h"

namespace {

constexpr int kLayoutRows = 25;
constexpr int kLayoutColumns = 80;
// The blank row that gives way on a terminal one row short of the layout.
constexpr int kRowGivingWay = 21;

struct ScreenSizeState {
  int rows = kLayoutRows;
  int columns = kLayoutColumns;
  char notice[96] = "";
};
ScreenSizeState state;

void write_notice() {
  state.notice[0] = '\0';
  if (!screen_too_small()) return;
  std::snprintf(state.notice, sizeof state.notice,
                "This terminal is %dx%d: vok's screens need %d columns by %d rows.", state.columns,
                state.rows, kLeastScreenColumns, kLeastScreenRows);
}

}  // namespace

void refresh_screen_size() {
  int rows = 0, columns = 0;
  ConsoleSink* console = seams().console;
  if (console && console->size(&rows, &columns) && rows > 0 && columns > 0) {
    state.rows = rows;
    state.columns = columns;
  } else {
    state.rows = kLayoutRows;
    state.columns = kLayoutColumns;
  }
  write_notice();
}

int screen_rows() { return state.rows; }
int screen_columns() { return state.columns; }

int screen_row(int row) {
  if (row == kLayoutBottomRow) return screen_bottom_row();
  if (state.rows >= kLayoutRows || row <= kRowGivingWay) return std::min(row, state.rows);
  return std::min(row - 1, state.rows);
}

int screen_bottom_row() { return state.rows; }

bool screen_too_small() {
  return state.rows < kLeastScreenRows || state.columns < kLeastScreenColumns;
}

const char* screen_size_notice() { return state.notice; }

void reset_screen_size() { state = ScreenSizeState{}; }
