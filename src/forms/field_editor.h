// The one-line text editor of the forms: what the user types replaces a field's text,
// shown on the screen from a start column, until a key that leaves the field.
#pragma once

#include <cstddef>

#include "console/keys.h"

// Size of a field's working copy: 79 characters and the terminator.
constexpr size_t kEditCopySize = 80;

// Decides whether a key is typed into a field: nonzero takes it.
using KeyFilter = int (*)(int key);

// True for ESC, Up, Down, Enter and F1, the keys that end a visit to a field.
bool ends_field_visit(int key);
// True for Backspace (kBackspace or kDelete) and the Left arrow.
bool is_rub_out_key(int key);
// True for a key that may be offered to a key filter at all: a printable character, 0x20
// to 0x7E. Control characters, bytes above 0x7E and extended keys never reach a filter,
// so none can be stored (an extended key's low byte is 0) and none is echoed.
bool is_offerable_key(int key);

// One visit to a field whose text (a kEditCopySize buffer) is edited in place and shown
// from (row, start column). The first typed key of a visit blanks and empties the old
// text; later keys are appended.
class FieldVisit {
 public:
  // shown_at_start: the text already stands on the screen at the start column (so a
  // Ctrl-C clean-up writes it again). Puts the cursor at the start column.
  FieldVisit(char* text, int row, int start_column, bool shown_at_start);
  // Reads the next form key. A Ctrl-C that came while waiting blanks 14 columns from the
  // start column (where the console's ^C went) and writes the field's text again.
  int next_key();
  // True while the insertion point is at the beginning of the text.
  bool at_start() const { return insertion_ == 0; }
  // Takes back the last typed character on the text and on the screen; nothing at the
  // beginning.
  void rub_out();
  // Types one character; a full text rings the bell and stores nothing.
  void type(int key);
  // The key was not taken: the cursor goes back to the entry.
  void refuse();
  // Blanks the text on the screen and empties it; the visit starts again at the start
  // column with nothing typed.
  void blank_and_empty();
  // True once the visit has changed the text.
  bool changed() const { return changed_; }

 private:
  char* text_;
  int row_;
  int start_column_;
  int column_;
  size_t insertion_ = 0;
  bool typed_ = false;
  bool shown_at_start_;
  bool changed_ = false;
};

// Writes n spaces at the cursor.
void write_spaces(size_t n);

// Edits text (a field's kEditCopySize working copy) from (row, start column), offering
// keys to key_filter; returns the key that ended the visit: ESC, Up, Down, Enter or F1.
// *changed (when given) tells whether the visit changed the text.
int edit_field(char* text, int row, int start_column, KeyFilter key_filter, bool* changed);
