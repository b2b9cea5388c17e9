#include "console/session_log.h"

#include "console/plain_text.h"
#include "console/screen_stream.h"
#include "platform/append_file.h"

namespace {

struct SessionLogState {
  AppendFile file;
  PlainText text;
  std::string path;
  int pauses = 0;
};

SessionLogState state;

std::string failure_message(const std::string& path, const std::string& reason) {
  return "Log file (" + path + ") can't be written: " + reason + ".";
}

// Writes the lines ended so far; a file that takes them no more ends the log, once.
void write_lines(const std::string& lines) {
  if (lines.empty() || !state.file.is_open()) return;
  std::string reason;
  if (state.file.write(lines.data(), lines.size(), &reason)) return;
  std::string message = failure_message(state.path, reason);
  state.file.close();
  state.path.clear();
  state.text = PlainText();
  const std::string shown = "\n" + message + "\n";
  screen_stream_write(kStandardOutput, shown.data(), shown.size());
}

}  // namespace

bool session_log_start(const char* path, std::string* message) {
  session_log_stop();
  std::string reason;
  if (!state.file.open(path, &reason)) {
    *message = failure_message(path, reason);
    return false;
  }
  state.path = path;
  state.text = PlainText();
  return true;
}

void session_log_stop() {
  if (!state.file.is_open()) return;
  std::string lines;
  state.text.finish(&lines);
  write_lines(lines);
  state.file.close();
  state.path.clear();
}

bool session_log_running() { return state.file.is_open(); }

const std::string& session_log_path() { return state.path; }

void session_log_take(const char* data, size_t length) {
  if (!state.file.is_open() || state.pauses > 0) return;
  std::string lines;
  state.text.feed(data, length, &lines);
  write_lines(lines);
}

void session_log_line(const char* text) {
  if (!state.file.is_open() || state.pauses > 0) return;
  std::string lines;
  state.text.feed("\n", 1, &lines);  // the line begun ends first
  const std::string line = std::string(text) + "\n";
  state.text.feed(line.data(), line.size(), &lines);
  write_lines(lines);
}

SessionLogPause::SessionLogPause() { ++state.pauses; }

SessionLogPause::~SessionLogPause() { --state.pauses; }

void reset_session_log() {
  session_log_stop();
  state.text = PlainText();
  state.pauses = 0;
}
