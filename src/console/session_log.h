// The session log: what the console shows on the command line (the EVM's output, the
// lines as typed and dispatched, what the commands print) as plain text, added to the
// end of a file. The screens (help, sign-off, forms, the messages on a cleared screen)
// are not part of it: they are written to the error stream, or under a
// SessionLogPause. Every line goes to the file as soon as it is ended.
#pragma once

#include <cstddef>
#include <string>

// Starts the log on path, stopping the one before (if any) first. False, with the
// message to show in *message ("Log file (NAME) can't be written: REASON."), when the
// file cannot be opened; no log runs then.
bool session_log_start(const char* path, std::string* message);
// Writes the line begun, if any, and closes the file; nothing when no log runs.
void session_log_stop();
bool session_log_running();
// The file of the log that runs (empty when none does).
const std::string& session_log_path();

// Takes what goes to standard output of the console. When the file cannot be written
// any more the log stops and says so once on the console.
void session_log_take(const char* data, size_t length);

// A line that vok writes on a screen of its own but that belongs to the session (the
// download's summary): added to the log as a line of its own.
void session_log_line(const char* text);

// While one lives the log takes nothing (a form that draws on standard output).
class SessionLogPause {
 public:
  SessionLogPause();
  ~SessionLogPause();
  SessionLogPause(const SessionLogPause&) = delete;
  SessionLogPause& operator=(const SessionLogPause&) = delete;
};

// Stops the log and forgets it (start of a run, and tests).
void reset_session_log();
