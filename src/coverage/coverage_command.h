// vok --coverage: turns the record of evmsim --coverage into an lcov tracefile, a
// Cobertura report and a cycle profile, through the program's listings. It needs no
// terminal and no board:
//
//   vok --coverage RECORD [--listing FILE]... [--lcov FILE] [--cobertura FILE]
//                         [--profile] [--test-name NAME]
//
// Without --listing the listing is found as symbolic mode finds it, beside the symbol
// file or the load file that vok.prf names; without an output the tracefile goes to
// standard output ("-" names it for any of them).
#pragma once

// True when the command line asks for it (its first argument is --coverage).
bool is_coverage_command(int argc, char** argv);
// Runs it: the exit status (0 done, 1 a file that cannot be read or written, 2 a bad
// command line).
int run_coverage_command(int argc, char** argv);
