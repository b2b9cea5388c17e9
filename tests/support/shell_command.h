// Shell command lines run from an end-to-end test, for the programs and tools that are
// used from a shell: make, bash, groff, man.
#pragma once

#include <string>

// Runs command with /bin/sh and returns what it wrote on both streams; status gets its
// exit status, or -1 when it could not be run or ended by a signal.
std::string run_shell_command(const std::string& command, int* status);

// Whether program is found on PATH.
bool on_path(const std::string& program);

// text as one word for the shell, in single quotes.
std::string shell_quoted(const std::string& text);
