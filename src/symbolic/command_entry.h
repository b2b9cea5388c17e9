// One row of the command table: a command's name, its handler, and how the command list
// shows it.
#pragma once

#include "symbolic/command_handler.h"

struct CommandEntry {
  const char* name;
  CommandHandler handler;
  const char* arguments;  // what follows the name, as the command list shows it
  const char* summary;    // what the command does, in one line
};
