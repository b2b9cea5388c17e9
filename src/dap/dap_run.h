// vok --dap: vok as a debug adapter on standard input and output, for editors that speak
// the Debug Adapter Protocol. The terminal is left alone: nothing is drawn and no key is
// read; what vok would show goes to the client as output events (and to the session log
// with --log).
#pragma once

#include "terminal/options/program_options.h"

// Serves one client until it disconnects or its input ends; returns the exit status
// (0; 1 when standard output could not be written).
int run_dap(const ProgramOptions& options);
// Forgets a run (start of a run, and tests).
void reset_dap_run();
