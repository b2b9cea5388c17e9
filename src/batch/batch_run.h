// Batch mode (vok --batch FILE ... PORT): sessions run from files with nobody at the
// console. Each line of symbolic mode is typed and dispatched as if Enter were struck; a
// line is done once the board has answered it, one prompt for each line end it was
// sent; an expectation waits, within the time-out, until what it looks for has come.
// The directives download, check the output, send native-mode keys and wait.
// Everything vok would show goes to standard output as plain text; what failed, and a
// last summary line, go to standard error; --junit writes the verdicts as a JUnit report.
#pragma once

#include "terminal/options/program_options.h"

// The exit statuses of a run.
constexpr int kBatchHeld = 0;       // every expectation held and no line showed an error
constexpr int kBatchFailed = 1;     // an expectation failed, a line showed an error, a
                                    // wait timed out, a signal stopped the run
constexpr int kBatchBadFile = 2;    // a batch file cannot be read or has a bad line, or
                                    // the arguments are wrong
constexpr int kBatchBoardLost = 3;  // the board could not be reached or was lost: the
                                    // port did not open, no prompt at the start, the
                                    // link lost

// Runs the batch files of options one after the other on the port of the command line,
// going on after a failed line when options.keep_going is set; vok.prf is read, never
// written. Returns the exit status.
int run_batch(const ProgramOptions& options);

// Forgets a run (start of a run, and tests).
void reset_batch_run();
