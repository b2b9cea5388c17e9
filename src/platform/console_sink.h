// Where console output goes: the terminal on standard output and standard error, or a
// recorder in the tests. Both streams share one ordered buffer, so text reaches the
// screen in the order in which it was written, whichever stream carried it.
#pragma once

#include <cstddef>

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // Queues bytes for standard output (0) or the error stream (1).
  virtual void write(int stream, const char* data, size_t length) = 0;
  // Writes everything queued to the terminal.
  virtual void flush() = 0;
  // The screen's size in rows and columns; false when it cannot be told (not a
  // terminal, a recorder).
  virtual bool size(int* rows, int* columns) {
    (void)rows;
    (void)columns;
    return false;
  }
};

// The real terminal (descriptors 1 and 2).
ConsoleSink* make_terminal_console_sink();

// Writes text to the process's own standard error (descriptor 2) at once, past the
// console: the messages of batch mode, whose standard output is the session.
void write_standard_error(const char* text);
// True when standard error is a terminal (a person reads it), not a file or a pipe.
bool standard_error_is_terminal();
