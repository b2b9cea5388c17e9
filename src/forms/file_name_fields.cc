#include "forms/file_name_fields.h"

#include "console/dos_text_reader.h"
#include "console/screen.h"
#include "console/visible_text.h"
#include "platform/regular_file.h"
#include "terminal/link/program_state.h"

namespace {

// Validator: accepts the name of a file that can be opened for reading; otherwise shows
// "Symbol File (<name>) not found." on row 25, waits for a key and refuses.
int symbol_file_exists(const char* text);

}  // namespace

FormField file_name_fields[5] = {
    {6, 6, load_file_name, "Name of S-Record Load File  :  ", accept_any_key, accept_any_text,
     nullptr, sizeof load_file_name},
    {8, 6, browse_file_name, "Name of Brouse File         :  ", accept_any_key, accept_any_text,
     nullptr, sizeof browse_file_name},
    {10, 6, symbol_file_name, "Name of Symbol File         :  ", accept_any_key, symbol_file_exists,
     nullptr, sizeof symbol_file_name},
    {12, 6, symbol_format, "Avocet or Motorola (A or M ):  ", is_format_letter, is_single_char,
     nullptr, sizeof symbol_format},
    {0, 0, nullptr, "", nullptr, nullptr, nullptr, 0},
};

int accept_any_key(int) { return 1; }

int is_format_letter(int key) {
  int letter = key & 0xFF;
  return letter == 'a' || letter == 'A' || letter == 'm' || letter == 'M';
}

int accept_any_text(const char*) { return 1; }

int is_single_char(const char* text) { return text[0] == '\0' || text[1] == '\0'; }

namespace {

int symbol_file_exists(const char* text) {
  // Opened as the symbol reader opens it, so that a name it could not read (a folder, a
  // FIFO, a device) is refused here rather than after the form has closed.
  DosTextReader file;
  if (file.open_regular(text)) return 1;
  if (path_exists(text)) {
    message_box(1, "Symbol File (%s) is not a file that can be read.", visible_text(text).c_str());
  } else {
    message_box(1, "Symbol File (%s) not found.", visible_text(text).c_str());
  }
  return 0;
}

}  // namespace

int accept_form(FormField*) { return 1; }
