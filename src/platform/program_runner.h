// Runs another program with the terminal handed back to it, and waits for it.
#pragma once

#include <string>
#include <vector>

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs `program` (found on PATH like execvp, never through a shell) with `arguments`
  // as its argument vector after its name, with the terminal given back as vok found it
  // and SIGINT ignored by vok meanwhile. However the program ends (a signal too), the
  // terminal's foreground group is vok's again and raw mode back before this returns.
  // Returns the exit status, or -1 when the program could not be found or started (or
  // was ended by a signal).
  virtual int run(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

ProgramRunner* make_posix_program_runner();

// The program that stands for the interpreter "command": $VOK_SHELL, else $SHELL, else
// /bin/sh.
std::string shell_program();
// The program that stands for the viewer "browse": $VOK_BROWSE, else $PAGER, else less
// when it is on PATH, else more.
std::string browse_program();
