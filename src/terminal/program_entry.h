// The program from start-up to shut-down.
#pragma once

// Runs vok with the command-line arguments and returns the exit status.
int run_vok(int argc, char** argv);

// Reads the COM port argument as "%d" does; returns false (after the message) when it
// names a port other than 1 or 2.
bool read_port_argument(int argc, char** argv);
