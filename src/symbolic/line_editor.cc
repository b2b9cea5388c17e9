#include "symbolic/line_editor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/console_output.h"
#include "console/cursor_column.h"
#include "console/keys.h"
#include "console/screen_size.h"
#include "symbolic/command_history.h"

char command_line[kCommandLineLength + 1];
int line_cursor = 0;

namespace {

// What the editor keeps besides command_line and line_cursor.
struct LineEditorState {
  int length = 0;  // characters in the line; line_cursor is never past it
  // The history line shown, counted as history_line counts; history_count() while the
  // line is the user's own.
  int recalled = -1;  // -1: the walk has not begun
  // The user's own line while the history is shown in its place.
  char draft[kCommandLineLength + 1] = "";
  // The screen column (from 1) where the line's first character stands; the line wraps
  // at the right margin from there.
  int start_column = 1;
  // The board still owes prompts for lines sent: the line is kept off the screen until
  // the count of prompts taken reaches shown_at (or the board has gone quiet), and then
  // drawn once after the last of them.
  bool hidden = false;
  uint64_t shown_at = 0;
  int64_t board_ms = 0;  // when the board last sent something while the line was hidden
};

LineEditorState editor;

// The line begins where the cursor stands now.
void mark_start() {
  int column = cursor_column();
  editor.start_column = column > screen_columns() ? 1 : column;
}

void mark_start_if_empty() {
  if (editor.length == 0) mark_start();
}

// Where place (an index in the line) stands on the screen: rows below the line's first
// and the column.
struct ScreenPlace {
  int row;
  int column;
};
ScreenPlace screen_place(int place) {
  int width = screen_columns();
  int offset = editor.start_column - 1 + place;
  return {offset / width, offset % width + 1};
}

// Appends ESC [n<command> when n is not 0.
void add_sequence(std::string* text, char command, int n) {
  if (n <= 0) return;
  char sequence[16];
  std::snprintf(sequence, sizeof sequence, "\x1b[%d%c", n, command);
  *text += sequence;
}

// Moves the screen cursor from place `from`, where it stands, to place `to` of the line,
// across the wraps: ESC [nD alone cannot go back past the start of a row. The session
// log, whose lines do not wrap, takes the same move along the line.
void move_screen_cursor(int from, int to) {
  if (from == to || editor.hidden) return;
  ScreenPlace here = screen_place(from);
  // A character that filled the last column leaves the cursor on its own row until the
  // next one is written.
  if (cursor_column() > screen_columns()) {
    here.row -= 1;
    here.column = screen_columns();
  }
  ScreenPlace there = screen_place(to);
  std::string shown, logged;
  if (there.row == here.row && there.column < here.column) {
    add_sequence(&shown, 'D', here.column - there.column);
  } else {
    shown = "\r";
    add_sequence(&shown, 'A', here.row - there.row);
    add_sequence(&shown, 'B', there.row - here.row);
    add_sequence(&shown, 'C', there.column - 1);
  }
  add_sequence(&logged, 'D', from - to);
  add_sequence(&logged, 'C', to - from);
  console_write_move(shown.c_str(), logged.c_str());
}

// Shows command_line from `from` to its end, then `blanks` spaces over what the line
// held beyond its new end, and puts the screen cursor back at line_cursor.
void show_tail(int from, int blanks) {
  if (editor.hidden) return;
  console_write(command_line + from, static_cast<size_t>(editor.length - from));
  for (int i = 0; i < blanks; ++i) console_put_char(' ');
  move_screen_cursor(editor.length + blanks, line_cursor);
}

// Puts text in the place of the whole line, the cursor at its end.
void replace_line(const char* text) {
  int old_length = editor.length;
  mark_start_if_empty();
  move_screen_cursor(line_cursor, 0);
  std::strncpy(command_line, text, kCommandLineLength);
  command_line[kCommandLineLength] = '\0';
  editor.length = static_cast<int>(std::strlen(command_line));
  line_cursor = editor.length;
  show_tail(0, old_length > editor.length ? old_length - editor.length : 0);
}

// Up (steps -1) and Down (+1) through the history; past the newest line the user's own
// line comes back.
void walk_history(int steps) {
  int newest_plus_one = history_count();
  if (editor.recalled < 0) editor.recalled = newest_plus_one;
  int next = editor.recalled + steps;
  if (next < 0 || next > newest_plus_one) return;
  if (editor.recalled == newest_plus_one) {
    std::memcpy(editor.draft, command_line, static_cast<size_t>(editor.length));
    editor.draft[editor.length] = '\0';
  }
  editor.recalled = next;
  replace_line(next == newest_plus_one ? editor.draft : history_line(next));
}

void move_cursor_to(int place) {
  if (place < line_cursor) {
    move_screen_cursor(line_cursor, place);
  } else if (!editor.hidden) {
    console_write(command_line + line_cursor, static_cast<size_t>(place - line_cursor));
  }
  line_cursor = place;
}

// Removes the character at `place` (before the end of the line); the cursor stands there.
void remove_at(int place) {
  std::memmove(command_line + place, command_line + place + 1,
               static_cast<size_t>(editor.length - place - 1));
  --editor.length;
  command_line[editor.length] = '\0';
  show_tail(line_cursor, 1);
}

}  // namespace

void accept_line_char(int key) {
  if (!is_line_char(key)) return;
  if (editor.length >= kCommandLineLength) {
    console_put_char(kBell);  // the line is full; the character is not stored
    return;
  }
  mark_start_if_empty();
  if (line_cursor < editor.length)
    std::memmove(command_line + line_cursor + 1, command_line + line_cursor,
                 static_cast<size_t>(editor.length - line_cursor));
  command_line[line_cursor++] = static_cast<char>(key);
  ++editor.length;
  if (editor.hidden) return;
  if (line_cursor == editor.length) {
    console_put_char(key);
  } else {
    show_tail(line_cursor - 1, 0);
  }
}

void erase_line_char() {
  if (line_cursor == 0) return;
  --line_cursor;
  if (line_cursor == editor.length - 1) {
    // At the end of the line: the one erase step, as the screen has always seen it.
    --editor.length;
    if (editor.hidden) return;
    move_screen_cursor(line_cursor + 1, line_cursor);
    console_put_char(' ');
    move_screen_cursor(line_cursor + 1, line_cursor);
    return;
  }
  move_screen_cursor(line_cursor + 1, line_cursor);
  remove_at(line_cursor);
}

bool edit_line_key(int key) {
  switch (key) {
    case kKeyLeft:
      if (line_cursor > 0) move_cursor_to(line_cursor - 1);
      return true;
    case kKeyRight:
      if (line_cursor < editor.length) move_cursor_to(line_cursor + 1);
      return true;
    case kKeyHome:
      move_cursor_to(0);
      return true;
    case kKeyEnd:
      move_cursor_to(editor.length);
      return true;
    case kKeyDel:
      if (line_cursor < editor.length) remove_at(line_cursor);
      return true;
    case kKeyUp:
      walk_history(-1);
      return true;
    case kKeyDown:
      walk_history(+1);
      return true;
    default:
      return false;
  }
}

int finish_line() {
  move_cursor_to(editor.length);
  command_line[editor.length] = '\0';
  return editor.length;
}

void show_line_again() {
  editor.hidden = false;
  if (editor.length == 0) return;
  mark_start();
  console_write(command_line, static_cast<size_t>(editor.length));
  move_screen_cursor(editor.length, line_cursor);
}

void hide_line_until_prompts(uint64_t prompts_taken, int64_t now_ms) {
  if (!editor.hidden) editor.board_ms = now_ms;
  editor.hidden = true;
  if (prompts_taken > editor.shown_at) editor.shown_at = prompts_taken;
}

bool line_hidden() { return editor.hidden; }

bool line_held_for(uint64_t prompts_taken) {
  return editor.hidden && editor.shown_at == prompts_taken;
}

void line_prompts_taken(uint64_t prompts_taken) {
  if (editor.hidden && prompts_taken >= editor.shown_at) show_line_again();
}

void line_board_output_came(int64_t now_ms) { editor.board_ms = now_ms; }

void show_hidden_line_after_quiet(int64_t now_ms, int quiet_ms) {
  if (editor.hidden && now_ms - editor.board_ms >= quiet_ms) show_line_again();
}

void start_new_line() {
  line_cursor = 0;
  editor.length = 0;
  editor.hidden = false;
  editor.recalled = -1;
}

void reset_line_editor() {
  std::memset(command_line, 0, sizeof command_line);
  start_new_line();
  editor = LineEditorState{};
}
