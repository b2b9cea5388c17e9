/*
 * Turns what vok writes into plain text, gathers it in lines_, and hands it on at flush or keeps
 * it for take_captured.
 */
#include "dap/dap_console.h"

void DapConsole::write(int, const char* data, size_t length) { text_.feed(data, length, &lines_); }

void DapConsole::flush() {
  if (capturing_ || lines_.empty()) return;
  std::string lines;
  lines.swap(lines_);
  out_(lines);
}

void DapConsole::start_capture() {
  flush();
  capturing_ = true;
}

std::string DapConsole::take_captured() {
  std::string text;
  text.swap(lines_);
  text_.finish(&text);
  capturing_ = false;
  return text;
}
