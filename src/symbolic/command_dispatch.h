// The dispatcher: the command line cut into its word and the rest, the word looked up
// in the command table, and the command's handler called.
#pragma once

#include "symbolic/command_table.h"

// The row of command_table whose name is word (binary search over the sorted table),
// or null when there is none.
const CommandEntry* find_command(const char* word);
// Lower-cases command_line, cuts it with split_field, calls the handler of its word (or
// prints "\nIllegal Command (%s)."), then sends CR LF to the EVM.
void dispatch_command_line();
