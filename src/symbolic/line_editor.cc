#include "symbolic/line_editor.h"

#include <cstring>

#include "console/console_output.h"
#include "console/keys.h"
#include "console/screen.h"

char command_line[kCommandLineLength + 1];
int line_cursor = 0;

bool is_line_char(int key) {
  if (key >= 'a' && key <= 'z') return true;
  if (key >= 'A' && key <= 'Z') return true;
  if (key >= '0' && key <= '9') return true;
  return key > 0 && key < 128 && std::strchr(" #$%+-./;_", key) != nullptr;
}

void accept_line_char(int key) {
  if (!is_line_char(key)) return;
  if (line_cursor >= kCommandLineLength) {
    console_put_char(kBell);  // the line is full; the character is not stored
    return;
  }
  command_line[line_cursor++] = static_cast<char>(key);
  console_put_char(key);
}

void reset_line_editor() {
  std::memset(command_line, 0, sizeof command_line);
  line_cursor = 0;
}

void erase_line_char() {
  if (line_cursor == 0) return;
  --line_cursor;
  erase_left();
}
