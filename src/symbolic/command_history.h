// The lines dispatched in symbolic mode, newest last, kept from one run to the next in
// vok.hst beside vok.prf.
#pragma once

// Lines kept at most; the oldest goes first.
constexpr int kHistoryLines = 500;
// The history file in the current directory.
constexpr char kHistoryFileName[] = "vok.hst";
// A history file is read no further than this many characters of its lines (one written
// by vok holds at most 500 lines of 255 characters).
constexpr long kHistoryFileLimit = 1024 * 1024;

// Adds a dispatched line (at most 255 characters); an empty line, one holding a
// character the line editor does not take, and a copy of the newest line are not added.
void history_add(const char* line);
// How many lines are kept.
int history_count();
// Line `index`, 0 the oldest and history_count() - 1 the newest; null outside that.
const char* history_line(int index);
// Reads vok.hst when it is a regular file: each of its lines that the line editor
// could have made is added in turn (so its last 500 stay). DOS text: CR dropped, Ctrl-Z
// ends the file.
void history_load();
// Writes the kept lines to vok.hst, oldest first, each ended by CR LF, through a
// temporary file renamed over the old one (the target of a symbolic link); false with
// *error (an errno) when it cannot, the old file then staying as it was.
bool history_save(int* error = nullptr);
// Forgets every line (start of a run, and tests).
void reset_command_history();
