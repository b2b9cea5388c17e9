#include "forms/field_editor.h"

#include <cstring>

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "terminal/link/program_state.h"

namespace {

// The console's "^C" and what may follow it fit in this many columns.
constexpr size_t kBreakWipeColumns = 14;

}  // namespace

bool ends_field_visit(int key) {
  return key == ESC || key == kKeyUp || key == kKeyDown || key == CR || key == kKeyF1;
}

bool is_rub_out_key(int key) { return key == kBackspace || key == kDelete || key == kKeyLeft; }

bool is_offerable_key(int key) { return is_printable_key(key); }

void write_spaces(size_t n) {
  for (size_t i = 0; i < n; ++i) console_put_char(' ');
  console_flush();
}

FieldVisit::FieldVisit(char* text, int row, int start_column, bool shown_at_start)
    : text_(text),
      row_(row),
      start_column_(start_column),
      column_(start_column),
      shown_at_start_(shown_at_start) {
  cursor_to(row_, start_column_);
}

int FieldVisit::next_key() {
  int key = read_form_key();
  if (break_pending) {
    break_pending = 0;
    cursor_to(row_, start_column_);
    write_spaces(kBreakWipeColumns);
    cursor_to(row_, start_column_);
    // The wipe may have taken what the field shows; the text itself is unchanged, so
    // the screen must show it again for Enter to keep what the user sees.
    if (typed_ || shown_at_start_) {
      console_write(text_);
      cursor_to(row_, column_);
    }
  }
  return key;
}

void FieldVisit::rub_out() {
  if (insertion_ == 0) return;
  --insertion_;
  text_[insertion_] = '\0';
  erase_left();
  --column_;
  changed_ = true;
}

void FieldVisit::type(int key) {
  if (!typed_) {
    blank_and_empty();
    typed_ = true;
  }
  if (insertion_ + 1 >= kEditCopySize) {
    console_put_char(kBell);
    console_flush();
    return;
  }
  console_put_char(key);
  console_flush();
  text_[insertion_++] = static_cast<char>(key);
  text_[insertion_] = '\0';
  ++column_;
}

void FieldVisit::refuse() { cursor_to(row_, column_); }

void FieldVisit::blank_and_empty() {
  cursor_to(row_, start_column_);
  write_spaces(std::strlen(text_));
  cursor_to(row_, start_column_);
  text_[0] = '\0';
  insertion_ = 0;
  column_ = start_column_;
  typed_ = false;
  changed_ = true;
}

int edit_field(char* text, int row, int start_column, KeyFilter key_filter, bool* changed) {
  FieldVisit visit(text, row, start_column, false);
  for (;;) {
    int key = visit.next_key();
    if (ends_field_visit(key)) {
      if (changed) *changed = visit.changed();
      return key;
    }
    if (is_rub_out_key(key)) {
      visit.rub_out();
    } else if (is_offerable_key(key) && key_filter && key_filter(key)) {
      visit.type(key);
    } else {
      visit.refuse();
    }
  }
}
