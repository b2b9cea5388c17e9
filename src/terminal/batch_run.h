// Batch mode (vok --batch FILE): a session run from a file with nobody at the console.
// Each line of symbolic mode is typed and dispatched as if Enter were struck; after
// each line vok waits until the board's prompt has come and the line has gone quiet,
// bounded by a time-out; the directives download, check the output, send native-mode
// keys and wait. Everything vok would show goes to standard output as plain text; what
// failed, and a last summary line, go to standard error.
#pragma once

#include "terminal/program_options.h"

// The exit statuses of a run.
constexpr int kBatchHeld = 0;        // every line ran and every expectation held
constexpr int kBatchFailed = 1;      // an expectation, a wait, a download failed; the
                                     // link was lost; a signal stopped the run
constexpr int kBatchBadFile = 2;     // the batch file cannot be read or has a bad line
constexpr int kBatchBoardUnreachable = 3;  // the port did not open

// Runs the batch file of options on the port of the command line, going on after a
// failed line when options.keep_going is set; vok.prf is read, never written. Returns
// the exit status.
int run_batch(const ProgramOptions& options);

// Forgets a run (start of a run, and tests).
void reset_batch_run();
