// The commands of symbolic mode, sorted by name for the binary search.
#pragma once

#include "symbolic/command_handler.h"

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

constexpr int kCommandCount = 33;
extern const CommandEntry command_table[kCommandCount];
