// Looking a command word up in the command table.
#pragma once

#include "symbolic/command_table.h"

// The row of command_table whose name is word (binary search over the sorted table),
// or null when there is none.
const CommandEntry* find_command(const char* word);
