#include "forms/file_names_form.h"

#include "forms/file_name_fields.h"
#include "forms/form_engine.h"
#include "symbols/symbol_file.h"

void file_names_form() {
  run_form("File Names Form", file_name_fields, accept_form);
  // Built again whatever the form returned, so that the table always matches the file
  // that the settings now name.
  symbols_reload();
}
