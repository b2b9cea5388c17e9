// The screen while a download runs. The terminal's last row holds the download's status
// line, rewritten in place; every row above it is a scroll region in which everything
// written to the console meanwhile (the EVM's echo above all) scrolls up from the row
// above the status line, as on a terminal. The region is given back when the download
// ends, and by the terminal's hand-back on every other way out. When the terminal's size
// changes, the screen is drawn again for the new size: the region, the last lines of the
// echo and the status line on the new last row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console_sink.h"

class DownloadScreen : public ConsoleSink {
 public:
  // Takes the console's place and its redraw; the screen moves up two lines, so the echo
  // starts on a blank row above the status line under what was there.
  DownloadScreen();
  // Gives the console back (after finish() when it was not called).
  ~DownloadScreen() override;
  DownloadScreen(const DownloadScreen&) = delete;
  DownloadScreen& operator=(const DownloadScreen&) = delete;

  void write(int stream, const char* data, size_t length) override;
  void flush() override;
  bool size(int* rows, int* columns) override;

  // Rewrites the status line with text (cut to the width); the cursor goes back to
  // where the echo stands.
  void show_status(const char* text);
  // Ends the download's screen: text (when given) as the last line under the echo, the
  // status line blanked, the whole screen scrolling again and the cursor at the start of
  // the last row, where the terminal's normal flow goes on. The console and its redraw
  // are given back.
  void finish(const char* text);

 private:
  // Follows byte as the terminal places it; true when it is a character that would wrap,
  // which is put on a new line first.
  bool wraps(uint8_t byte);
  // Passes the bytes on, following the echo's column; what keeps them is the caller's.
  void pass_on(int stream, const char* data, size_t length);
  // The scroll region above the status line, with the cursor on its last row.
  void set_region();
  // The screen at the terminal's size now: cleared, the region, the echo's last lines,
  // the status line.
  void draw_again();
  static void redraw_current();
  void emit(const char* text, size_t length);
  void emit(const char* text);
  void emit_cursor(int row, int column);
  // The status line's text on the last row, then the cursor back to the echo.
  void draw_status();
  void cursor_back();

  ConsoleSink* console_;
  void (*previous_redraw_)();
  bool finished_ = false;
  int rows_ = 25;
  int columns_ = 80;
  int column_ = 1;  // where the next character goes on the echo's row; columns_ + 1: it wraps
  enum class Escape { kNone, kStarted, kSequence } escape_ = Escape::kNone;
  std::string status_;
  std::string echo_tail_;  // the echo's last lines, for a redraw
};

// Forgets the download's screen (start of a run, and tests).
void reset_download_screen();
