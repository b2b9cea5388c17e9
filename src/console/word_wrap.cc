#include "console/word_wrap.h"

std::string wrap_words(const std::string& text, size_t width) {
  if (width == 0) return text;
  std::string wrapped;
  size_t line_start = 0;  // in wrapped: where the line being filled begins
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      wrapped += '\n';
      line_start = wrapped.size();
      ++i;
      continue;
    }
    size_t word_end = text.find_first_of(" \n", i);
    if (word_end == std::string::npos) word_end = text.size();
    std::string word = text.substr(i, word_end - i);
    size_t line_length = wrapped.size() - line_start;
    if (line_length > 0 && line_length + word.size() > width) {
      // The blank before the word becomes the line end.
      if (wrapped.back() == ' ') wrapped.pop_back();
      wrapped += '\n';
      line_start = wrapped.size();
    }
    while (word.size() > width) {
      wrapped += word.substr(0, width) + "\n";
      word.erase(0, width);
      line_start = wrapped.size();
    }
    wrapped += word;
    i = word_end;
    if (i < text.size() && text[i] == ' ') {
      if (wrapped.size() - line_start < width) wrapped += ' ';
      ++i;
    }
  }
  return wrapped;
}
