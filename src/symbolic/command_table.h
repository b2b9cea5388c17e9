// The 32 commands of symbolic mode, sorted by name for the binary search.
#pragma once

// A handler gets the command word and the rest of the line (both lower case, both
// modifiable, each at most 127 characters) and returns 1 when the command was carried
// out, 0 when it was abandoned.
using CommandHandler = int (*)(char* word, char* rest);

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

constexpr int kCommandCount = 32;
extern const CommandEntry command_table[kCommandCount];
