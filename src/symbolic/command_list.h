// cmds: vok's own list of the commands of symbolic mode, one line each, read from the
// command table the dispatcher searches.
#pragma once

// Rows on one page of the list; a key shows the next page, ESC ends the list.
constexpr int kCommandListPage = 22;

// Prints one line per row of command_table: the name, its arguments and its summary.
// Returns 1.
int command_cmds(char* word, char* rest);
