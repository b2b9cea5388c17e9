#include "symbolic/command_list.h"

#include "console/console_output.h"
#include "console/keyboard.h"
#include "console/keys.h"
#include "console/unattended.h"

namespace {

constexpr char kMorePrompt[] = "-- more: any key; ESC ends the list --";

void show_row(const CommandEntry& row, bool on_new_line) {
  console_printf("%s  %-6s %-15s %s", on_new_line ? "\n" : "", row.name, row.arguments,
                 row.summary);
}

// Asks for the next page on a line of its own, and blanks that line again; false when
// the user ended the list.
bool next_page_wanted() {
  console_printf("\n%s", kMorePrompt);
  console_flush();
  int key = read_answer_key();
  console_printf("\r%*s\r", static_cast<int>(sizeof kMorePrompt - 1), "");
  return key != ESC;
}

}  // namespace

void show_command_list(const CommandEntry* rows, int count) {
  // Nobody is there to strike a key in batch mode: the list comes whole.
  const bool pages = !console_unattended();
  bool on_new_line = true;
  for (int i = 0; i < count; ++i) {
    if (pages && i > 0 && i % kCommandListPage == 0) {
      if (!next_page_wanted()) return;
      on_new_line = false;
    }
    show_row(rows[i], on_new_line);
    on_new_line = true;
  }
}
