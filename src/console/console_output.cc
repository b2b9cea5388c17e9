#include "console/console_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/cursor_column.h"
#include "console/screen_record.h"
#include "console/screen_stream.h"
#include "console/session_log.h"
#include "platform/seams.h"

namespace {

// The held text first, to the log and the screen; then the log takes what goes to
// standard output before the screen does, so that a message of its own (the file could
// not be written) stands before the text it could not take.
void write_to(int stream, const char* text, size_t length) {
  release_held_text();
  if (stream == kStandardOutput) session_log_take(text, length);
  screen_stream_write(stream, text, length);
}

}  // namespace

void console_put_char(int c) {
  char byte = static_cast<char>(c);
  console_write(&byte, 1);
}

void console_write(const char* text, size_t length) { write_to(kStandardOutput, text, length); }

void console_write(const char* text) { console_write(text, std::strlen(text)); }

void console_printf(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  int n = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (n < 0) return;
  console_write(line, std::strlen(line));
}

void console_write_sequence(const char* shown, const char* kept) {
  release_held_text();
  screen_record_add(kept, std::strlen(kept));
  size_t length = std::strlen(shown);
  cursor_column_follow(shown, length);
  session_log_take(shown, length);
  seams().console->write(kStandardOutput, shown, length);
}

void console_write_move(const char* shown, const char* logged) {
  release_held_text();
  size_t length = std::strlen(shown);
  screen_record_add(shown, length);
  cursor_column_follow(shown, length);
  session_log_take(logged, std::strlen(logged));
  seams().console->write(kStandardOutput, shown, length);
}

void console_write_error(const char* text) {
  write_to(kErrorStream, text, std::strlen(text));
  seams().console->flush();
}

void console_flush() { seams().console->flush(); }
