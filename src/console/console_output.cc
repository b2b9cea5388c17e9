#include "console/console_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/screen_record.h"
#include "console/session_log.h"
#include "platform/seams.h"

namespace {
constexpr int kStandardOutput = 0;
constexpr int kErrorStream = 1;
}  // namespace

void console_put_char(int c) {
  char byte = static_cast<char>(c);
  console_write(&byte, 1);
}

void console_write(const char* text, size_t length) {
  screen_record_add(text, length);
  session_log_take(text, length);
  seams().console->write(kStandardOutput, text, length);
}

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

void console_write_error(const char* text) {
  size_t length = std::strlen(text);
  screen_record_add(text, length);
  seams().console->write(kErrorStream, text, length);
  seams().console->flush();
}

void console_flush() { seams().console->flush(); }
