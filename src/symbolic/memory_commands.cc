#include "symbolic/memory_commands.h"

#include <cstdio>
#include <cstring>

#include "console/console_output.h"
#include "console/screen.h"
#include "console/text_helpers.h"
#include "symbolic/float_commands.h"
#include "symbolic/memory_reader.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/parsing/monitor_command.h"
#include "terminal/loop/program_runs.h"

namespace {

bool refuse_bf_arguments() {
  console_write("\n Expected three arguments.");
  return false;
}

// bf's fill data: the next word, at most 63 characters.
bool take_fill_data(const char* cursor, char* data) {
  while (*cursor == ' ') ++cursor;
  size_t length = std::strcspn(cursor, " ");
  if (length == 0 || length >= kArgumentSize) return false;
  std::memcpy(data, cursor, length);
  data[length] = '\0';
  return true;
}

// fdat and ffdat: the first four bytes as one word, for FUNCTION a blank and the sign.
int show_memory_value(char* rest, FloatForm form) {
  MemoryBytes bytes;
  if (!read_memory_bytes(rest, &bytes)) return 0;
  char text[12];
  std::snprintf(text, sizeof text, "%s%s%s%s", bytes.text[0], bytes.text[1], bytes.text[2],
                bytes.text[3]);
  lower_case_text(text);
  if (form == FloatForm::kIeee) {
    show_ieee_hex(text);
  } else {
    std::strcat(text, " ");
    std::strcat(text, lower_case_text(bytes.text[4]));
    show_function_hex(text);
  }
  return 1;
}

}  // namespace

int command_bf(char* word, char* rest) {
  char start[kArgumentSize], end[kArgumentSize], data[kArgumentSize];
  const char* cursor = rest;
  if (scan_address_argument(&cursor, start) != ScanEnd::kComplete ||
      scan_address_argument(&cursor, end) != ScanEnd::kComplete || !take_fill_data(cursor, data)) {
    return refuse_bf_arguments();
  }
  char start_address[kAddressTextSize], end_address[kAddressTextSize];
  if (!resolve_argument(start, start_address) || !resolve_argument(end, end_address)) return 0;
  if (!is_lower_hex(data)) {
    message_box(0, "Fill data is not all hex.");
    return 0;
  }
  char command[160];
  std::snprintf(command, sizeof command, "%s %s %s %s", word, start_address, end_address, data);
  send_monitor_text(command);
  return 1;
}

int command_md(char*, char* rest) {
  MemoryRange range;
  if (!gather_memory_range(rest, &range)) return 0;
  send_memory_display(range);
  return 1;
}

int command_fdat(char*, char* rest) { return show_memory_value(rest, FloatForm::kIeee); }

int command_ffdat(char*, char* rest) { return show_memory_value(rest, FloatForm::kFunction); }

int command_b(char*, char* rest) {
  console_write("  ");
  // The line's trailing blanks are not part of the name, as DOS did not take them.
  size_t length = std::strlen(rest);
  while (length > 0 && rest[length - 1] == ' ') rest[--length] = '\0';
  view_file(rest);
  return 1;
}
