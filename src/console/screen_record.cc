#include "console/screen_record.h"

#include <cstdio>
#include <string>

#include "console/cursor_column.h"
#include "console/screen_size.h"
#include "platform/seams.h"

namespace {

// A screen of text is a few kilobytes; what scrolled off long ago is not kept.
constexpr size_t kKeptBytes = 32768;
constexpr char kClearAndHome[] = "\x1b[2J\x1b[1;1H";

struct ScreenRecord {
  std::string bytes;
  bool cut = false;  // the start of what was written since the clear is gone
};
ScreenRecord record;

}  // namespace

void screen_record_restart() {
  record.bytes.clear();
  record.cut = false;
}

void screen_record_add(const char* data, size_t length) {
  record.bytes.append(data, length);
  if (record.bytes.size() > 2 * kKeptBytes) {
    record.bytes.erase(0, record.bytes.size() - kKeptBytes);
    record.cut = true;
  }
}

namespace {

// The length of a cursor placing ESC [row;columnH at `at`, with its row; 0 when there is
// none.
size_t placing_at(const std::string& bytes, size_t at, int* row) {
  size_t i = at + 2;
  if (bytes.compare(at, 2, "\x1b[") != 0) return 0;
  int value = 0;
  size_t digits = i;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - digits < 4)
    value = value * 10 + (bytes[i++] - '0');
  if (i == digits || i >= bytes.size() || bytes[i] != ';') return 0;
  size_t column = ++i;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - column < 4) ++i;
  if (i >= bytes.size() || bytes[i] != 'H') return 0;
  *row = value;
  return i + 1 - at;
}

// Writes bytes[from, to) with every cursor placing's row put where the layout's row goes
// on the terminal as it is now.
void write_out(ConsoleSink* console, const char* data, size_t length) {
  cursor_column_follow(data, length);  // the rows may wrap otherwise at the new width
  console->write(0, data, length);
}

void write_placed(ConsoleSink* console, const std::string& bytes, size_t from) {
  size_t run = from;
  for (size_t at = bytes.find('\x1b', from); at != std::string::npos;
       at = bytes.find('\x1b', at + 1)) {
    int row = 0;
    size_t length = placing_at(bytes, at, &row);
    if (length == 0) continue;
    write_out(console, bytes.data() + run, at - run);
    size_t rest = bytes.find(';', at);
    char placed[16];
    int n = std::snprintf(placed, sizeof placed, "\x1b[%d", screen_row(row));
    write_out(console, placed, static_cast<size_t>(n));
    write_out(console, bytes.data() + rest, at + length - rest);
    run = at + length;
    at += length - 1;
  }
  write_out(console, bytes.data() + run, bytes.size() - run);
}

}  // namespace

void redraw_recorded_screen() {
  // The notice of a terminal too small stands for the size it was written at: the new
  // size says it anew, or takes it away once the terminal is big enough.
  const std::string old_notice = screen_size_notice();
  refresh_screen_size();
  const std::string new_notice = screen_size_notice();
  if (!old_notice.empty() && old_notice != new_notice) {
    for (size_t at = record.bytes.find(old_notice); at != std::string::npos;
         at = record.bytes.find(old_notice, at + new_notice.size()))
      record.bytes.replace(at, old_notice.size(), new_notice);
  }
  size_t from = 0;
  if (record.cut) {
    size_t line_end = record.bytes.find('\n');
    from = line_end == std::string::npos ? record.bytes.size() : line_end + 1;
  }
  ConsoleSink* console = seams().console;
  write_out(console, kClearAndHome, sizeof kClearAndHome - 1);
  write_placed(console, record.bytes, from);
  console->flush();
}

void reset_screen_record() { record = ScreenRecord{}; }
