#include "forms/form_engine.h"

#include <algorithm>
#include <cstring>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_log.h"
#include "console/text_helpers.h"
#include "console/visible_text.h"
#include "forms/form_layout.h"

namespace {

// The column where what the user types into the field is shown: two columns after the
// stored value, which stays on the screen beside it.
int entry_column(const FormField& field);

// The working copies belong to one run of the form and vanish with it, so opening a
// form can never fail for want of memory.
struct FormCopies {
  char text[kMaxFormFields][kEditCopySize];
  // Set once the user has typed a new text into the field. Until then the field's text
  // is its target, which may be longer than a working copy holds.
  bool edited[kMaxFormFields];
};

int count_fields(const FormField* fields) {
  int count = 0;
  while (fields[count].target) ++count;
  return count;
}

void draw_form(const char* title, FormField* fields, int count, FormCopies& copies) {
  clear_screen();
  int first_row = count > 0 ? fields[0].row : 0;
  int title_row = std::max(first_row - 2, 0);
  print_at(title_row, centred_column(title), "%s", title);
  print_at(title_row + 1, kRuleColumn, "%s", kFormRule);
  int last_row = 0;
  for (int i = 0; i < count; ++i) {
    FormField& field = fields[i];
    field.edit_copy = copies.text[i];
    copy_text(field.edit_copy, field.target, kEditCopySize);
    copies.edited[i] = false;
    print_at(field.row, field.column, "%s", field.label);
    print_at(field.row, field.column + static_cast<int>(std::strlen(field.label)) + 2, "%s",
             visible_text(field.target).c_str());
    last_row = std::max(last_row, static_cast<int>(field.row));
  }
  print_at(last_row + 2, kRuleColumn, "%s", kFormRule);
  print_at(last_row + 3, kRuleColumn, "%s", kSaveOrAbortLine);
}

void release_copies(FormField* fields, int count) {
  for (int i = 0; i < count; ++i) fields[i].edit_copy = nullptr;
}

const char* field_text(const FormField& field, bool edited) {
  return edited ? field.edit_copy : field.target;
}

// The typed text goes from the entry area and the field holds its stored text again.
void refuse_entry(const FormField& field, bool& edited) {
  cursor_to(field.row, entry_column(field));
  write_spaces(std::strlen(field.edit_copy));
  copy_text(field.edit_copy, field.target, kEditCopySize);
  edited = false;
}

void save_fields(FormField* fields, int count, const FormCopies& copies) {
  for (int i = 0; i < count; ++i) {
    FormField& field = fields[i];
    if (copies.edited[i] && field.target_size > 0)
      copy_text(field.target, field.edit_copy, field.target_size);
  }
}

}  // namespace

namespace {

int entry_column(const FormField& field) {
  return field.column + static_cast<int>(std::strlen(field.label)) + 2 +
         static_cast<int>(visible_text(field.target).size()) + 2;
}

}  // namespace

int run_form(const char* title, FormField* fields, FormCheck form_check) {
  SessionLogPause pause;  // the form is a screen of its own, not part of the session's text
  int count = count_fields(fields);
  if (count == 0 || count > kMaxFormFields) return 0;
  FormCopies copies;
  for (;;) {
    draw_form(title, fields, count, copies);
    int current = 0;
    for (;;) {
      FormField& field = fields[current];
      bool changed = false;
      int key =
          edit_field(field.edit_copy, field.row, entry_column(field), field.key_filter, &changed);
      if (changed) copies.edited[current] = true;
      if (key == ESC) {
        release_copies(fields, count);
        return 0;
      }
      if (!ends_field_visit(key)) continue;
      if (!field.validator(field_text(field, copies.edited[current]))) {
        refuse_entry(field, copies.edited[current]);
        continue;
      }
      if (key == CR || key == kKeyDown) {
        current = (current + 1) % count;
      } else if (key == kKeyUp) {
        if (current > 0) --current;
      } else if (key == kKeyF1) {
        if (form_check(fields)) {
          save_fields(fields, count, copies);
          release_copies(fields, count);
          return 1;
        }
        // Refused as a whole: every entry is dropped and the form starts over from the
        // stored texts.
        release_copies(fields, count);
        break;
      }
    }
  }
}
