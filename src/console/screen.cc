#include "console/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/console_output.h"
#include "console/fault_messages.h"
#include "console/keyboard.h"
#include "console/screen_record.h"
#include "console/screen_size.h"
#include "console/unattended.h"

namespace {

constexpr size_t kPrintAtSize = 256;
constexpr size_t kMessageBoxSize = 1028;
constexpr char kMessageSuffix[] = "  -- Strike any key.";
constexpr size_t kErrorScratchSize = 1024;

void write_sequence(const char* sequence) {
  console_write(sequence);
  console_flush();
}

// Writes the message text the way at_bottom asks: on the bottom row, or after a new line.
void place_message(int at_bottom, const char* text) {
  if (at_bottom) {
    cursor_to(kLayoutBottomRow, 0);
  } else {
    console_write("\n");
  }
  console_write(text);
  console_flush();
}

}  // namespace

void clear_screen() {
  write_sequence("\x1b[2J");
  screen_record_restart();
  cursor_to(4, 4);
}

void cursor_to(int row, int column) {
  char shown[32], kept[32];
  std::snprintf(shown, sizeof shown, "\x1b[%d;%dH", screen_row(row), column);
  std::snprintf(kept, sizeof kept, "\x1b[%d;%dH", row, column);
  console_write_sequence(shown, kept);
  console_flush();
}

void cursor_left(int n) {
  if (n == 0) return;
  char sequence[32];
  std::snprintf(sequence, sizeof sequence, "\x1b[%dD", n);
  write_sequence(sequence);
}

void erase_left() {
  cursor_left(1);
  console_put_char(' ');
  cursor_left(1);
}

void print_at(int row, int column, const char* format, ...) {
  cursor_to(row, column);
  char line[kPrintAtSize];
  va_list arguments;
  va_start(arguments, format);
  int n = std::vsnprintf(line, sizeof line, format, arguments);  // cut at 255 characters
  va_end(arguments);
  if (n < 0) line[0] = '\0';
  console_write_error(line);
}

int wait_any_key() {
  console_flush();
  // Nobody can strike the key: the screen before it stays as the output's last lines.
  if (console_unattended()) return read_answer_key();
  console_write_error("\n\n");
  console_write_error("Strike any key when ready\n");
  return read_answer_key();
}

void message_box(int at_bottom, const char* format, ...) {
  char text[kMessageBoxSize];
  constexpr size_t kTextRoom = kMessageBoxSize - sizeof kMessageSuffix + 1;  // 1007 + NUL
  va_list arguments;
  va_start(arguments, format);
  int n = std::vsnprintf(text, kTextRoom, format, arguments);
  va_end(arguments);
  if (n < 0) text[0] = '\0';
  if (console_unattended()) {
    // The message stays, without asking for the key nobody can strike.
    place_message(at_bottom, text);
    note_fault_message(text);
    return;
  }
  std::strcat(text, kMessageSuffix);
  place_message(at_bottom, text);
  read_answer_key_echo();
  std::memset(text, ' ', std::strlen(text));
  place_message(at_bottom, text);
}

void format_error_text(char* destination, size_t size, const char* format, ...) {
  char scratch[kErrorScratchSize];
  va_list arguments;
  va_start(arguments, format);
  int n = std::vsnprintf(scratch, sizeof scratch, format, arguments);
  va_end(arguments);
  if (n < 0) scratch[0] = '\0';
  if (size == 0) return;
  std::snprintf(destination, size, "%s", scratch);
}
