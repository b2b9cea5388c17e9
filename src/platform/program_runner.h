// Runs another program with the terminal handed back to it, and waits for it.
#pragma once

#include <string>
#include <vector>

// How a run ended.
struct ProgramRun {
  bool started = true;           // false: the program could not be found or started
  int error = 0;                 // when not started: the errno that says why (ENOENT: not on PATH)
  int status = 0;                // when it ran: its exit status, or 128 + the signal that ended it
  const char* reason = nullptr;  // when not started: said in the place of error's text
};

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs `program` (found on PATH like execvp, never through a shell) with `arguments`
  // as its argument vector after its name, with the terminal given back as vok found it
  // and SIGINT ignored by vok meanwhile, and waits for it to end. However the program
  // ends (a signal too), the terminal's foreground group is vok's again and raw mode
  // back before this returns.
  virtual ProgramRun run(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

ProgramRunner* make_posix_program_runner();

// The program, then its options, that stand for the interpreter "command": the words of
// $VOK_SHELL, else of $SHELL, else /bin/sh. Never empty.
std::vector<std::string> shell_command();
// The program, then its options, that stand for the viewer "browse": the words of
// $VOK_BROWSE, else of $PAGER, else less when it is on PATH, else more. Never empty.
std::vector<std::string> browse_command();
