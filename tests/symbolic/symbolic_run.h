// Runs symbolic mode over scripted keys and collects what the EVM and the screen got.
#pragma once

#include <string>

struct FakeSeams;

struct SymbolicRun {
  std::string evm;     // bytes sent after the opening CR (link open) and CR LF (loop start)
  std::string screen;  // console text after the last help screen
  bool opened_cleanly = false;   // the EVM's first bytes were that CR and CR LF
  bool ran_out_of_keys = false;  // it ended on the fakes' idle limit, not on CNTL_X
};

// The last line of the help screen; what follows it on the console is the loop's own.
constexpr char kHelpScreenEnd[] = "after typing VOK.";

// Everything the program has sent the EVM so far, including what still waits in the
// transmit ring of an open link.
std::string evm_received(FakeSeams& fakes);

// Types keys and then (when then_cntl_x) CNTL_X, runs enter_symbolic_mode and returns
// what it produced.
SymbolicRun run_symbolic(FakeSeams& fakes, const std::string& keys, bool then_cntl_x = true);
// The console text after the last help screen.
std::string after_help_screen(const std::string& text);
