#include "symbolic/command_history.h"

#include <cstring>

#include "console/dos_text_reader.h"
#include "console/dos_text_writer.h"
#include "symbolic/line_chars.h"

namespace {

// The kept lines as a ring: the oldest at `first`, `count` of them.
struct HistoryState {
  char lines[kHistoryLines][kCommandLineLength + 1];
  int first = 0;
  int count = 0;
};

HistoryState history;

bool is_history_line(const char* line) {
  size_t length = std::strlen(line);
  if (length == 0 || length > static_cast<size_t>(kCommandLineLength)) return false;
  for (const char* p = line; *p; ++p)
    if (!is_line_char(static_cast<unsigned char>(*p))) return false;
  return true;
}

char* slot(int index) { return history.lines[(history.first + index) % kHistoryLines]; }

}  // namespace

void history_add(const char* line) {
  if (!is_history_line(line)) return;
  if (history.count > 0 && std::strcmp(slot(history.count - 1), line) == 0) return;
  if (history.count == kHistoryLines) {
    history.first = (history.first + 1) % kHistoryLines;
    --history.count;
  }
  std::strcpy(slot(history.count), line);
  ++history.count;
}

int history_count() { return history.count; }

const char* history_line(int index) {
  if (index < 0 || index >= history.count) return nullptr;
  return slot(index);
}

void history_load() {
  DosTextReader reader;
  if (!reader.open_regular(kHistoryFileName)) return;
  // One more byte than a line may hold, and its newline: a longer line fills the piece
  // without ending in it, and is skipped whole.
  char piece[kCommandLineLength + 3];
  bool inside_long_line = false;
  long taken = 0;
  size_t length = 0;
  while (taken < kHistoryFileLimit && reader.read_line(piece, sizeof piece, &length)) {
    taken += static_cast<long>(length);
    bool ends = piece[length - 1] == '\n';
    bool goes_on = !ends && length == sizeof piece - 1;
    if (ends) piece[--length] = '\0';
    // A NUL byte inside the piece would cut the line short: such a line is not taken.
    if (!inside_long_line && !goes_on && std::strlen(piece) == length) history_add(piece);
    inside_long_line = !ends && (goes_on || inside_long_line);
  }
}

bool history_save(int* error) {
  DosTextWriter file;
  bool saved = file.begin(kHistoryFileName);
  for (int i = 0; saved && i < history.count; ++i) saved = file.write_line("%s\n", slot(i));
  if (saved && file.commit()) return true;
  if (error) *error = file.error();
  return false;
}

void reset_command_history() {
  history.first = 0;
  history.count = 0;
}
