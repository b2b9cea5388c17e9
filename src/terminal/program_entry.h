// The program from start-up to shut-down.
#pragma once

// Runs vok with the command-line arguments and returns the exit status.
int run_vok(int argc, char** argv);

// When the first argument is --help or -h (the usage) or --version (the version), prints
// it to standard output and returns true; the terminal and the ports are not touched.
bool handle_information_option(int argc, char** argv);

// Reads the COM port argument as "%d" does; returns false (after the message) when it
// names a port other than 1 or 2.
bool read_port_argument(int argc, char** argv);
