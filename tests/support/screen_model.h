// A tiny model of the console for tests: feeds what the program wrote through the few
// ANSI controls it uses (ESC[2J, ESC[r;cH, ESC[nD, CR, LF, BS, TAB) into a 25x80 grid.
#pragma once

#include <string>
#include <vector>

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  ScreenModel();
  // Interprets bytes written to the console; an unknown escape sequence is skipped.
  void feed(const std::string& bytes);
  // Row 1..25 as 80 characters.
  std::string row(int row) const;
  // Row 1..25 with trailing blanks removed.
  std::string trimmed_row(int row) const;
  // length characters from (row, column), 1-based.
  std::string text_at(int row, int column, int length) const;
  // The 1-based cursor position.
  int cursor_row() const { return row_ + 1; }
  int cursor_column() const { return column_ + 1; }
  int bells() const { return bells_; }

 private:
  void put(char c);
  void line_feed();
  void control_sequence(const std::string& parameters, char command);

  std::vector<std::string> cells_;
  int row_ = 0;
  int column_ = 0;
  int bells_ = 0;
};
