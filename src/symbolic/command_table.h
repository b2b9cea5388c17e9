// The 32 commands of symbolic mode, sorted by name for the binary search.
#pragma once

#include "symbolic/command_handler.h"

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

constexpr int kCommandCount = 32;
extern const CommandEntry command_table[kCommandCount];
