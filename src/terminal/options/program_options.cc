#include "terminal/options/program_options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "console/visible_text.h"
#include "platform/console_sink.h"
#include "platform/regular_file.h"
#include "platform/serial_device.h"
#include "platform/tcp_serial_device.h"
#include "terminal/link/program_state.h"
#include "terminal/loop/documentation_file.h"

namespace {

struct OptionEntry {
  const char* name;      // the long form, without "--"
  char letter;           // the short form, or 0 for none
  const char* argument;  // the argument's name in the usage ("FILE"), or null: takes none
  const char* help;      // its line in the usage
  void (*apply)(ProgramOptions& options, const char* argument);
};

constexpr OptionEntry kOptionTable[] = {
    {"help", 'h', nullptr, "show this text and exit",
     [](ProgramOptions& options, const char*) { options.show_help = true; }},
    {"version", 0, nullptr, "show the version and exit",
     [](ProgramOptions& options, const char*) { options.show_version = true; }},
    {"batch", 0, "FILE",
     "run the lines of FILE (- for standard input) and exit; more\n"
     "                    files may follow, before PORT",
     [](ProgramOptions& options, const char* argument) {
       options.batch = true;
       options.batch_files.push_back(argument);
     }},
    {"keep-going", 0, nullptr, "with --batch: go on after a failed line",
     [](ProgramOptions& options, const char*) { options.keep_going = true; }},
    {"junit", 0, "FILE", "with --batch: write the verdicts to FILE as a JUnit report",
     [](ProgramOptions& options, const char* argument) { options.junit_file = argument; }},
    {"dap", 0, nullptr,
     "run as a debug adapter (Debug Adapter Protocol) on standard\n"
     "                    input and output, for an editor; the client names the port",
     [](ProgramOptions& options, const char*) { options.dap = true; }},
    {"log", 0, "FILE", "add the session, as plain text, to FILE",
     [](ProgramOptions& options, const char* argument) { options.log_file = argument; }},
    {"sym", 0, nullptr, "show symbols in the board's answers from the start (sym on)",
     [](ProgramOptions& options, const char*) { options.sym = true; }},
};

constexpr char kUsageLine[] = "Usage: vok [OPTIONS] [PORT]\n";

constexpr const char* kUsageBeforeOptions[] = {
    "\n",
    "The terminal and command front-end for a 68HC05 evaluation module (EVM) on a\n",
    "serial line at 9600 baud, 8N1. vok starts in symbolic mode.\n",
    "\n",
    "  vok --coverage RECORD [--listing FILE]... [--lcov FILE] [--cobertura FILE]\n",
    "                        [--profile] [--test-name NAME]\n",
    "turns the record of evmsim --coverage into an lcov tracefile (standard output\n",
    "without an output named), Cobertura XML and a cycle profile, through the\n",
    "listing beside the files of vok.prf or those named. No terminal, no board.\n",
    "\n",
    "PORT:\n",
    "  1, 2              the COM port of the EVM (default 1)\n",
    "  DEVICE            a serial device in the place of COM1: a path (/dev/ttyUSB0,\n",
    "                    ./evm) or a name in this folder or in /dev (evm, ttyUSB0)\n",
    "  tcp:HOST:PORT     a serial server in raw mode (ser2net) in the place of COM1\n",
    "\n",
    "Options:\n",
};

constexpr const char* kUsageAfterOptions[] = {
    "\n",
    "Environment:\n",
    "  VOK_COM1, VOK_COM2  the device of COM1 and COM2 (default /dev/ttyS0 and\n",
    "                      /dev/ttyS1); tcp:HOST:PORT reaches a serial server in\n",
    "                      raw mode, such as ser2net\n",
    "  VOK_SHELL           the program CNTL_D runs (default $SHELL, else /bin/sh)\n",
    "  VOK_BROWSE          the viewer of CNTL_B and CNTL_H (default $PAGER, else\n",
    "                      less, else more)\n",
    "\n",
    "Keys:\n",
    "  CNTL_X  exit                      CNTL_N  switch native/symbolic mode\n",
    "  ESC     help screen               CNTL_F  File Names Form\n",
    "  CNTL_T  download the S-records    CNTL_D  shell (type exit to return)\n",
    "  CNTL_B  view the browse file      CNTL_H  view vok.doc (symbolic mode)\n",
    "  Ctrl-C  send CR LF to the EVM\n",
    "\n",
    // The same two tables stand in vok.1, vok.doc and the README.
    "Exit status:\n",
    "  0  a normal end: CNTL_X, an ending signal, the byte 0x18 from the EVM;\n",
    "     --help and --version\n",
    "  1  a COM port number other than 1 or 2\n",
    "  2  a fault in the arguments, said in one line; or no such device: a PORT\n",
    "     that names none (for a word NAME, neither ./NAME nor /dev/NAME)\n",
    "  3  permission denied on the device (the reason says who may open it)\n",
    "  4  the device is in use by another program (the reason names it)\n",
    "  5  the device is not a terminal\n",
    "  6  the device could not be set up\n",
    "  7  tcp: the connection was refused\n",
    "  8  tcp: no answer from the serial server in time\n",
    "  9  tcp: unknown host or port\n",
    "\n",
    "Exit status of --batch:\n",
    "  0  every line held\n",
    "  1  a line failed: an expectation, an error message, a download the board\n",
    "     did not take, a wait that timed out; or Ctrl-C, SIGTERM or SIGHUP\n",
    "     ended the run\n",
    "  2  a fault in the arguments or in a batch file, said in one line: a PORT\n",
    "     that names no device, a --junit FILE whose folder cannot be written, a\n",
    "     batch file that cannot be read, has a bad line or nothing to run\n",
    "  3  the board could not be reached or was lost: the port did not open, no\n",
    "     prompt at the start, the link lost\n",
    "\n",
    "Files:\n",
    "  vok.prf  the settings (file names, symbol format, breakpoints), in the\n",
    "           current directory\n",
    "  vok.doc  the user manual, shown by CNTL_H from the current directory, else\n",
};

// The column at which the usage's explanations begin.
constexpr size_t kHelpColumn = 20;

// getopt_long's value for the long form of row i of the table; a short form returns
// its letter.
constexpr int kLongValueBase = 0x100;

ProgramOptions options_in_force;

void print_option_line(const OptionEntry& entry) {
  std::string left = entry.letter ? std::string("  -") + entry.letter + ", --" : "      --";
  left += entry.name;
  if (entry.argument) left = left + " " + entry.argument;
  left.resize(std::max(left.size() + 2, kHelpColumn), ' ');
  console_write((left + entry.help + "\n").c_str());
}

std::vector<struct option> long_options() {
  std::vector<struct option> list;
  for (size_t i = 0; i < std::size(kOptionTable); ++i) {
    const OptionEntry& entry = kOptionTable[i];
    list.push_back({entry.name, entry.argument ? required_argument : no_argument, nullptr,
                    kLongValueBase + static_cast<int>(i)});
  }
  list.push_back({nullptr, 0, nullptr, 0});
  return list;
}

// ':' first: a missing argument is told apart from an unknown option.
std::string short_options() {
  std::string letters = ":";
  for (const OptionEntry& entry : kOptionTable) {
    if (!entry.letter) continue;
    letters += entry.letter;
    if (entry.argument) letters += ':';
  }
  return letters;
}

const OptionEntry* entry_of(int value) {
  if (value >= kLongValueBase) return &kOptionTable[value - kLongValueBase];
  for (const OptionEntry& entry : kOptionTable) {
    if (entry.letter == value) return &entry;
  }
  return nullptr;
}

std::string spelled(const OptionEntry& entry, int value) {
  return value >= kLongValueBase ? std::string("--") + entry.name : std::string("-") + entry.letter;
}

// On standard error itself, where scripts and CI jobs look, as the usage line is.
void report_fault(const std::string& line) {
  console_flush();
  write_standard_error(("vok: " + line + "\n" + kUsageLine).c_str());
}

// The argument vector as getopt_long gets it. A negative number is a PORT that the COM
// rules refuse, not an option: it is handed over behind a blank, which "%d" skips.
class ArgumentCopy {
 public:
  ArgumentCopy(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
      std::string text = argv[i];
      if (i > 0 && text.size() > 1 && text[0] == '-' && std::isdigit(text[1])) text.insert(0, " ");
      texts_.push_back(text);
    }
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(texts_.size()); }
  char** vector() { return pointers_.data(); }
  // An argument as the user typed it.
  static const char* as_typed(const char* text) {
    return text[0] == ' ' && text[1] == '-' && std::isdigit(text[2]) ? text + 1 : text;
  }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

// Reads the options into *options; false (after the message) on a fault.
bool read_options(ArgumentCopy& copy, ProgramOptions* options) {
  std::vector<struct option> longs = long_options();
  std::string shorts = short_options();
  char** args = copy.vector();
  optind = 0;  // a full restart of getopt_long, for every call
  opterr = 0;
  for (;;) {
    int value = getopt_long(copy.count(), args, shorts.c_str(), longs.data(), nullptr);
    if (value == -1) return true;
    const OptionEntry* entry = value == '?' || value == ':' ? entry_of(optopt) : entry_of(value);
    if (value == ':') {
      report_fault("option '" + spelled(*entry, optopt) + "' needs an argument");
      return false;
    }
    if (value == '?') {
      std::string written = optopt >= kLongValueBase || optopt == 0
                                ? std::string(args[optind - 1])
                                : std::string("-") + static_cast<char>(optopt);
      if (entry && optopt >= kLongValueBase) {
        report_fault("option '" + spelled(*entry, optopt) + "' takes no argument");
      } else {
        report_fault("unknown option '" + written + "'");
      }
      return false;
    }
    entry->apply(*options, optarg);
  }
}

// tcp:HOST:PORT with a host and a port number of 1 to 65535.
bool valid_network_port(const char* text) {
  char host[256];
  char port[256];
  if (!parse_tcp_port_name(text, host, port, sizeof host)) return false;
  if (std::strspn(port, "0123456789") != std::strlen(port) || std::strlen(port) > 5) return false;
  long number = std::strtol(port, nullptr, 10);
  return number >= 1 && number <= 65535;
}

bool names_a_path(const char* text) {
  return is_tcp_port_name(text) || std::strchr(text, '/') != nullptr;
}

// With --batch every argument that names a regular file (or is "-") is a batch file.
bool is_batch_file_name(const char* text) {
  return std::strcmp(text, "-") == 0 || is_regular_file(text);
}

// How much of a name from the command line a message shows.
constexpr size_t kShownWordLength = 80;

// A name as a message shows it: control characters by visible stand-ins, and cut.
std::string shown_word(const char* word) {
  std::string shown = visible_text(word);
  if (shown.size() <= kShownWordLength) return shown;
  return shown.substr(0, kShownWordLength) + "...";
}

std::string quoted(const char* text) { return "'" + shown_word(text) + "'"; }

// Why a name is no batch file: there is no such file, or it is something else.
std::string no_batch_file(const char* text) {
  return path_exists(text) ? "not a regular file" : "no such file";
}

// Where a word or a path was looked for as a device, for a message; empty for a path.
std::string places_looked(const char* text) {
  if (std::strchr(text, '/') != nullptr) return "";
  const std::string word = shown_word(text);
  return " (neither ./" + word + " nor /dev/" + word + " is one)";
}

// Takes the arguments of a batch run: every batch file, and the last argument as the
// PORT when it is none. A PORT must name a device (a number keeps the COM rules, and
// tcp: is looked up when the run starts). False after the message.
bool take_batch_arguments(const std::vector<const char*>& words, ProgramOptions* options,
                          const char** port) {
  for (size_t i = 0; i < words.size(); ++i) {
    const char* word = words[i];
    if (is_batch_file_name(word)) {
      options->batch_files.push_back(word);
      continue;
    }
    const bool last = i + 1 == words.size();
    if (!last) {
      report_fault(quoted(word) + " is no batch file: " + no_batch_file(word));
      return false;
    }
    *port = word;
  }
  const char* named = *port;
  int number = 0;
  if (!named || is_tcp_port_name(named) ||
      (!names_a_path(named) && std::sscanf(named, "%d", &number) == 1))
    return true;
  const bool device =
      std::strchr(named, '/') ? is_character_device(named) : !device_of_word(named).empty();
  if (device) return true;
  report_fault(quoted(named) + " is no batch file (" + no_batch_file(named) + ") and no device" +
               places_looked(named));
  return false;
}

// --junit FILE is written after the run: a place it cannot be written is said before.
bool junit_place_good(const std::string& path) {
  if (path.empty()) return true;
  const int error = file_place_error(path.c_str());
  if (error == 0) return true;
  report_fault("the JUnit report " + quoted(path.c_str()) + " cannot be written: " +
               (error == EISDIR ? std::string("it is a folder") : std::strerror(error)));
  return false;
}

// The PORT of the command line as the COM port and its device: kRun, or kBadPort.
ProgramRequest take_port(const char* port) {
  if (!port) return ProgramRequest::kRun;
  if (names_a_path(port)) {
    comm_port_number = 1;
    set_serial_port_name(1, port);
    return ProgramRequest::kRun;
  }
  int value = 0;
  if (std::sscanf(port, "%d", &value) != 1) {
    // A word names a device as users name one; one that names none is still COM1's
    // device for this run, so that its opening fails saying where it was looked for.
    std::string device = device_of_word(port);
    comm_port_number = 1;
    set_serial_port_name(1, device.empty() ? port : device.c_str());
    return ProgramRequest::kRun;
  }
  if (value != 1 && value != 2) {
    console_write("\nCom Line must be 1 or 2.");
    console_flush();
    return ProgramRequest::kBadPort;
  }
  comm_port_number = static_cast<int16_t>(value);
  return ProgramRequest::kRun;
}

}  // namespace

ProgramRequest read_program_options(int argc, char** argv) {
  ArgumentCopy copy(argc, argv);
  ProgramOptions options;
  if (!read_options(copy, &options)) return ProgramRequest::kBadArguments;
  std::vector<const char*> words;
  for (int i = optind; i < copy.count(); ++i)
    words.push_back(ArgumentCopy::as_typed(copy.vector()[i]));
  const char* port = nullptr;
  if (options.batch) {
    if (!take_batch_arguments(words, &options, &port)) return ProgramRequest::kBadArguments;
  } else if (words.size() > 1) {
    report_fault("only one PORT may be given, and " + quoted(words[1]) + " is a second");
    return ProgramRequest::kBadArguments;
  } else if (!words.empty()) {
    port = words[0];
  }
  if (options.keep_going && !options.batch) {
    report_fault("option '--keep-going' goes with --batch");
    return ProgramRequest::kBadArguments;
  }
  if (options.dap && options.batch) {
    report_fault("options '--dap' and '--batch' go apart");
    return ProgramRequest::kBadArguments;
  }
  if (!options.junit_file.empty() && !options.batch) {
    report_fault("option '--junit' goes with --batch");
    return ProgramRequest::kBadArguments;
  }
  if (port && is_tcp_port_name(port) && !valid_network_port(port)) {
    report_fault(quoted(port) + " is not tcp:HOST:PORT with a PORT of 1 to 65535");
    return ProgramRequest::kBadArguments;
  }
  if (!junit_place_good(options.junit_file)) return ProgramRequest::kBadArguments;
  options_in_force = options;
  if (options.show_help) return ProgramRequest::kShowHelp;
  if (options.show_version) return ProgramRequest::kShowVersion;
  return take_port(port);
}

const ProgramOptions& program_options() { return options_in_force; }

void reset_program_options() { options_in_force = ProgramOptions(); }

void print_usage() {
  console_write(kUsageLine);
  for (const char* line : kUsageBeforeOptions) console_write(line);
  for (const OptionEntry& entry : kOptionTable) print_option_line(entry);
  for (const char* line : kUsageAfterOptions) console_write(line);
  console_printf("           from %s\n", installed_documentation_folder());
  console_write("\nSee vok(1).\n");
}
