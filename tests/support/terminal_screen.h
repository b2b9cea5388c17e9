// A terminal of any size for the unit tests: what the program wrote to the console is fed
// through libvterm, as a terminal would show it (LF made CR LF, as the terminal's output
// processing does), and read back row by row.
#pragma once

#include <string>

struct VTerm;
struct VTermScreen;

class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void feed(const std::string& bytes);
  // The terminal takes a new size (its contents as libvterm keeps them).
  void resize(int rows, int columns);
  // Row 1.. with trailing blanks removed.
  std::string row(int row) const;
  // Every row, each ended by a line feed.
  std::string text() const;
  int cursor_row() const;
  int cursor_column() const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
};
