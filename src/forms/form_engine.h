// The form engine: a title over a table of labelled one-line fields, each bound to a
// program-wide buffer (its target). The user moves from field to field, each field's
// validator accepts or refuses what was typed, F1 saves every field into its target and
// ESC leaves every target as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "forms/field_editor.h"

struct FormField {
  int16_t row;                         // screen row of the field line, 1 = top
  int16_t column;                      // column where the label starts
  char* target;                        // the buffer edited; null ends the table
  char label[80];                      // shown in front of the value
  KeyFilter key_filter;                // nonzero: the key is typed into the field
  int (*validator)(const char* text);  // nonzero accepts the text when leaving the field
  char* edit_copy;                     // working copy while the form is open
  size_t target_size;                  // bytes of target; a save never writes beyond
};

// Called once after F1 with the field table; zero makes the form start over.
using FormCheck = int (*)(FormField* fields);

// The most fields a form may have; the working copies live inside run_form.
constexpr int kMaxFormFields = 16;

// Draws the form and runs it until F1 saves it (returns 1, every target written in table
// order) or ESC abandons it (returns 0, no target written). A table of more than
// kMaxFormFields fields is not run (returns 0). Only edit_copy is changed in the table,
// and it is null again on return. A target longer than the 79 characters of a working
// copy is kept whole (and validated whole) unless the user types a new text into that
// field; a saved text is cut to target_size.
int run_form(const char* title, FormField* fields, FormCheck form_check);
