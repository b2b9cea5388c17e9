#include "symbolic/source_beside_answers.h"

#include "console/visible_text.h"
#include "symbols/listing_file.h"
#include "symbols/source_listing.h"

namespace {

constexpr size_t kShownColumns = 79;  // the last column left free: no wrap
constexpr size_t kMostNoteColumns = 28;

struct SourceBesideAnswersState {
  int last_pc = -1;
  // The line being followed by register_line_ends.
  char start[8] = "";
  size_t start_length = 0;
  bool at_start = true;
  bool due = false;  // a register line has been seen; its LF is awaited
  uint16_t due_pc = 0;
};

SourceBesideAnswersState state;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned hex_value(const char* digits) {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    char c = digits[i];
    value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

// Whether the start of the line so far may still be, or is, "PC=hhhh".
bool start_matches(const char* start, size_t length) {
  for (size_t i = 0; i < length && i < 7; ++i) {
    if (i < 3 ? start[i] != "PC="[i] : !is_hex(start[i])) return false;
  }
  return true;
}

void register_line_seen() {
  state.due = true;
  state.due_pc = static_cast<uint16_t>(hex_value(state.start + 3));
  note_reported_pc(state.due_pc);
}

}  // namespace

std::string source_place(const SourceListing& listing, const SourceLine& line) {
  return visible_text(listing.files[line.file].c_str()) + ":" + std::to_string(line.number);
}

std::string shown_source_text(const std::string& text, size_t room) {
  std::string expanded;
  for (char c : text) {
    if (c == '\t') {
      do expanded.push_back(' ');
      while (expanded.size() % 8 != 0);
    } else {
      expanded.push_back(c);
    }
  }
  std::string shown = visible_text(expanded.c_str());
  if (shown.size() > room) shown.resize(room);
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

std::string source_line_below(uint16_t pc) {
  const SourceListing* listing = source_listing();
  const SourceLine* line = listing ? source_line_at(*listing, pc) : nullptr;
  if (!line) return std::string();
  std::string shown = "  " + source_place(*listing, *line) + "  ";
  size_t room = shown.size() < kShownColumns ? kShownColumns - shown.size() : 0;
  return shown + shown_source_text(line->text, room);
}

std::string asm_line_note(uint16_t address) {
  const SourceListing* listing = source_listing();
  const SourceLine* line = listing ? source_line_at(*listing, address) : nullptr;
  if (!line) return std::string();
  // The statement alone: its comment dropped, its blanks squeezed to one.
  std::string text = shown_source_text(line->text, line->text.size() * 8);
  std::string statement;
  for (char c : text.substr(0, text.find(';'))) {
    if (c == ' ' && (statement.empty() || statement.back() == ' ')) continue;
    statement.push_back(c);
  }
  while (!statement.empty() && statement.back() == ' ') statement.pop_back();
  if (statement.size() > kMostNoteColumns) statement.resize(kMostNoteColumns);
  return "; " + source_place(*listing, *line) + " " + statement + " ";
}

void note_reported_pc(uint16_t pc) { state.last_pc = pc; }
int last_reported_pc() { return state.last_pc; }

bool register_line_ends(char c, uint16_t* pc) {
  if (c == '\r' || c == '\n') {
    // A line of PC=hhhh alone is a register line too.
    if (state.at_start && state.start_length == 7 && start_matches(state.start, 7))
      register_line_seen();
    state.at_start = true;
    state.start_length = 0;
    if (c != '\n' || !state.due) return false;
    state.due = false;
    *pc = state.due_pc;
    return true;
  }
  if (c == '>') state.due = false;  // rm's prompt for the PC: no register line
  if (!state.at_start) return false;
  state.start[state.start_length++] = c;
  if (!start_matches(state.start, state.start_length)) {
    state.at_start = false;
  } else if (state.start_length == 8) {
    state.at_start = false;
    if (!is_hex(c)) register_line_seen();
  }
  return false;
}

void reset_source_beside_answers() { state = SourceBesideAnswersState{}; }
