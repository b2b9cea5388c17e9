// The command name of a running process, as the system keeps it.
#pragma once

#include <sys/types.h>

#include <string>

// The command name of process pid (at most 15 bytes, as the kernel keeps it), as it
// stands: the caller makes it safe to show. Empty when there is no such process or its
// name cannot be read.
std::string process_command_name(pid_t pid);
