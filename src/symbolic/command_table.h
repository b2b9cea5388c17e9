// The commands of symbolic mode, sorted by name for the binary search. The same rows
// drive the dispatcher and the command list (cmds), so a command cannot be known to one
// and missing from the other.
#pragma once

#include "symbolic/command_entry.h"

constexpr int kCommandCount = 37;
extern const CommandEntry command_table[kCommandCount];

// cmds: the command list of this table, one line each (see show_command_list). Returns 1.
int command_cmds(char* word, char* rest);
