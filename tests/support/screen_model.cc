#include "support/screen_model.h"

#include <algorithm>
#include <cstdlib>

ScreenModel::ScreenModel() : cells_(kRows, std::string(kColumns, ' ')) {}

void ScreenModel::feed(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
      if (end >= bytes.size()) return;
      control_sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
      i = end;
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      column_ = 0;  // the terminal's output processing turns LF into CR LF
      line_feed();
    } else if (c == '\b') {
      if (column_ > 0) --column_;
    } else if (c == '\a') {
      ++bells_;
    } else if (c == '\t') {
      column_ = std::min((column_ / 8 + 1) * 8, kColumns - 1);
    } else {
      put(c);
    }
  }
}

void ScreenModel::put(char c) {
  // Text past the right edge is dropped, as on a terminal without line wrap.
  if (column_ < kColumns) cells_[row_][column_] = c;
  if (column_ < kColumns) ++column_;
}

void ScreenModel::line_feed() {
  if (row_ + 1 < kRows) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<size_t>(kColumns), ' ');
}

void ScreenModel::control_sequence(const std::string& parameters, char command) {
  std::vector<int> numbers;
  size_t start = 0;
  while (start <= parameters.size()) {
    size_t semicolon = parameters.find(';', start);
    if (semicolon == std::string::npos) semicolon = parameters.size();
    numbers.push_back(std::atoi(parameters.substr(start, semicolon - start).c_str()));
    start = semicolon + 1;
  }
  auto number = [&](size_t index, int fallback) {
    return index < numbers.size() && numbers[index] > 0 ? numbers[index] : fallback;
  };
  switch (command) {
    case 'J':
      if (number(0, 0) == 2)
        for (std::string& line : cells_) line.assign(kColumns, ' ');
      break;
    case 'H':
      row_ = std::clamp(number(0, 1), 1, kRows) - 1;
      column_ = std::clamp(number(1, 1), 1, kColumns) - 1;
      break;
    case 'D':
      column_ = std::max(column_ - number(0, 1), 0);
      break;
    default:
      break;
  }
}

std::string ScreenModel::row(int row) const { return cells_.at(row - 1); }

std::string ScreenModel::trimmed_row(int row) const {
  std::string line = cells_.at(row - 1);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string ScreenModel::text_at(int row, int column, int length) const {
  return cells_.at(row - 1).substr(column - 1, length);
}
