#include "support/terminal_screen.h"

#include <vterm.h>

TerminalScreen::TerminalScreen(int rows, int columns)
    : vterm_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vterm_, 0);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() { vterm_free(vterm_); }

void TerminalScreen::feed(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) {
    if (c == '\n') shown.push_back('\r');
    shown.push_back(c);
  }
  vterm_input_write(vterm_, shown.data(), shown.size());
}

void TerminalScreen::resize(int rows, int columns) {
  vterm_set_size(vterm_, rows, columns);
  rows_ = rows;
  columns_ = columns;
}

std::string TerminalScreen::row(int row) const {
  std::string text;
  for (int c = 0; c < columns_; ++c) {
    VTermScreenCell cell;
    VTermPos pos = {row - 1, c};
    bool blank = !vterm_screen_get_cell(screen_, pos, &cell) || cell.chars[0] == 0;
    text.push_back(blank ? ' ' : static_cast<char>(cell.chars[0]));
  }
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::string TerminalScreen::text() const {
  std::string all;
  for (int r = 1; r <= rows_; ++r) all += row(r) + "\n";
  return all;
}

int TerminalScreen::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int TerminalScreen::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}
