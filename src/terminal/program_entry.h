// The program from start-up to shut-down.
#pragma once

// Runs vok with the command-line arguments and returns the exit status.
int run_vok(int argc, char** argv);
