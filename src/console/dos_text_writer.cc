#include "console/dos_text_writer.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

bool DosTextWriter::write_line(const char* format, ...) {
  char line[kLineSize];
  va_list arguments;
  va_start(arguments, format);
  int n = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (n < 0 || static_cast<size_t>(n) >= sizeof line) {
    file_.fail(EOVERFLOW);
    return false;
  }
  char dos_line[2 * kLineSize];
  size_t length = 0;
  for (const char* p = line; *p; ++p) {
    if (*p == '\n') dos_line[length++] = '\r';
    dos_line[length++] = *p;
  }
  return file_.write(dos_line, length);
}
