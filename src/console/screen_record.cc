#include "console/screen_record.h"

#include <string>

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

void redraw_recorded_screen() {
  size_t from = 0;
  if (record.cut) {
    size_t line_end = record.bytes.find('\n');
    from = line_end == std::string::npos ? record.bytes.size() : line_end + 1;
  }
  ConsoleSink* console = seams().console;
  console->write(0, kClearAndHome, sizeof kClearAndHome - 1);
  console->write(0, record.bytes.data() + from, record.bytes.size() - from);
  console->flush();
}

void reset_screen_record() { record = ScreenRecord{}; }
