// The screen while a download runs. Everything written to the console meanwhile (the
// EVM's echo above all) goes on row 24 and scrolls up from there as on a terminal; row 25
// holds the download's status line, rewritten in place. Only ESC[r;cH and plain text are
// written: the screen is scrolled by a line feed on row 25, after which the status line is
// put back on row 25 and row 24 is blanked for the echo.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console_sink.h"

class DownloadScreen : public ConsoleSink {
 public:
  // Takes the console's place; the screen moves up two lines, so the echo starts on a
  // blank row 24 under what was there.
  DownloadScreen();
  // Gives the console back (after finish() when it was not called).
  ~DownloadScreen() override;
  DownloadScreen(const DownloadScreen&) = delete;
  DownloadScreen& operator=(const DownloadScreen&) = delete;

  void write(int stream, const char* data, size_t length) override;
  void flush() override;

  // Rewrites the status line with text (cut at 79 characters); the cursor goes back to
  // where the echo stands.
  void show_status(const char* text);
  // Ends the download's screen: text (when given) as the last line under the echo, the
  // status line blanked, and the cursor at the start of row 25, where the terminal's
  // normal flow goes on. The console is given back.
  void finish(const char* text);

 private:
  // Follows byte as the terminal places it; true when it ends the echo's line (a line
  // feed, or a character that would wrap), in which case the screen must scroll first.
  bool ends_line(uint8_t byte);
  // Scrolls the screen one line and puts the status line back under a blank row 24.
  void new_line();
  void emit(const char* text, size_t length);
  void emit(const char* text);
  // The status line's text at row 25, then the cursor back to the echo.
  void draw_status();
  // The status text padded to its width, where the cursor stands.
  void write_status_text();
  void cursor_back();

  ConsoleSink* console_;
  bool finished_ = false;
  int column_ = 1;  // where the next character goes on row 24; 81: it wraps first
  enum class Escape { kNone, kStarted, kSequence } escape_ = Escape::kNone;
  char status_[80] = "";
};
