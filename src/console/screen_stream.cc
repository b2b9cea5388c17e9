#include "console/screen_stream.h"

#include "console/cursor_column.h"
#include "console/screen_record.h"
#include "platform/seams.h"

namespace {

struct ScreenStreamState {
  void (*release_held)() = nullptr;
};

ScreenStreamState state;

}  // namespace

void release_held_text() {
  if (!state.release_held) return;
  void (*release)() = state.release_held;
  state.release_held = nullptr;
  release();
}

void screen_stream_write(int stream, const char* text, size_t length) {
  release_held_text();
  screen_record_add(text, length);
  cursor_column_follow(text, length);
  seams().console->write(stream, text, length);
}

void console_hold_text(void (*release)()) { state.release_held = release; }

void reset_screen_stream() { state = ScreenStreamState{}; }
