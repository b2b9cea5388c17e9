// The commands of symbolic mode, sorted by name for the binary search. The same rows
// drive the dispatcher and the command list (cmds), so a command cannot be known to one
// and missing from the other.
#pragma once

#include "symbolic/command_handler.h"

struct CommandEntry {
  const char* name;
  CommandHandler handler;
  const char* arguments;  // what follows the name, as the command list shows it
  const char* summary;    // what the command does, in one line
};

constexpr int kCommandCount = 35;
extern const CommandEntry command_table[kCommandCount];
