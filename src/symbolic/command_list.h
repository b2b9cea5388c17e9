// vok's own list of the commands of symbolic mode, one line each, read from the rows of a
// command table.
#pragma once

#include "symbolic/command_entry.h"

// Rows on one page of the list; a key shows the next page, ESC ends the list.
constexpr int kCommandListPage = 22;

// Prints one line per row: the name, its arguments and its summary, a page at a time.
void show_command_list(const CommandEntry* rows, int count);
