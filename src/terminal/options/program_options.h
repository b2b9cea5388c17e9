// The command line: vok [OPTIONS] [PORT]. One table of options drives the parsing and
// the usage text alike; an option is added by one row there and, when it keeps a
// value, one field of ProgramOptions.
#pragma once

#include <string>
#include <vector>

// What the command line asks for.
enum class ProgramRequest {
  kRun,           // start the session
  kShowHelp,      // print the usage and end with status 0
  kShowVersion,   // print the version and end with status 0
  kBadArguments,  // a line naming the fault and the usage line were printed: status 2
  kBadPort,       // "\nCom Line must be 1 or 2." was printed: status 1
};

// The exit status of a command line that cannot be run.
constexpr int kBadArgumentsStatus = 2;
constexpr int kBadPortStatus = 1;

// The values the options of the latest read_program_options gave.
struct ProgramOptions {
  bool show_help = false;
  bool show_version = false;
  bool batch = false;                    // --batch: run batch files instead of a session
  std::vector<std::string> batch_files;  // their names in order, "-" for standard input
  bool keep_going = false;               // --keep-going
  std::string junit_file;                // --junit: the JUnit report's file; empty: none
  std::string log_file;                  // --log: the session log's file; empty: none
  bool sym = false;                      // --sym: symbols in the board's answers from the start
  bool dap = false;                      // --dap: a debug adapter on standard input and output
};

// Reads the options and the one PORT argument, printing only the messages of the two
// faults. With --batch every argument that names a regular file (or is "-") is one more
// batch file, and the last argument is PORT when it is none; such a PORT must name a
// device, and a --junit file must have a folder that may be written, or the arguments
// are at fault. PORT is read as "%d" reads it (1 or 2 chooses the COM port) unless it is
// a device path (it holds a '/') or tcp:HOST:PORT, which then takes the place of COM1's
// device for this run. A word that is not a number names the character device NAME in
// this folder, else /dev/NAME, in COM1's place; when neither is one, the word itself
// stays COM1's device, whose opening then fails saying where it was looked for. Only
// for kRun are comm_port_number and COM1's device set; a fault changes nothing.
ProgramRequest read_program_options(int argc, char** argv);

const ProgramOptions& program_options();
// Puts the options back as before any command line was read.
void reset_program_options();

// Prints the usage text (--help) to standard output.
void print_usage();
