// The field table of the File Names Form and its key filters and validators.
#pragma once

#include "forms/form_engine.h"

// The four fields (load, browse and symbol file names, symbol format) and the end record.
extern FormField file_name_fields[5];

// Key filter: takes every key offered.
int accept_any_key(int key);
// Key filter: takes a, A, m and M (the low byte of the key code is compared).
int is_format_letter(int key);
// Validator: accepts every text.
int accept_any_text(const char* text);
// Validator: accepts a text of fewer than 2 characters, silently refuses a longer one.
int is_single_char(const char* text);
// The form check of the File Names Form: accepts whatever the fields hold.
int accept_form(FormField* fields);
