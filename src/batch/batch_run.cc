#include "batch/batch_run.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "batch/batch_file_run.h"
#include "batch/batch_output.h"
#include "batch/batch_report.h"
#include "console/keys.h"
#include "console/session_log.h"
#include "console/text_helpers.h"
#include "console/unattended.h"
#include "console/visible_text.h"
#include "forms/breakpoint_table.h"
#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "settings/settings_file.h"
#include "symbolic/board_output.h"
#include "symbols/symbol_file.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

// No key ever comes in batch mode; standard input may be the batch file itself.
class NoKeys : public KeySource {
 public:
  bool key_available() override { return false; }
  int take_key() override { return ESC; }
};

// The shell and the viewer would wait for keys nobody can strike: they are not run,
// as when they cannot be found.
class NoPrograms : public ProgramRunner {
 public:
  ProgramRun run(const std::string&, const std::vector<std::string>&) override {
    return {false, ENOTTY, 0, "nobody is at the console in batch mode"};
  }
};

// The run in progress, for the exit step of a program that ends from inside it (a port
// that does not open).
struct BatchRunState {
  BatchOutput* output = nullptr;
  std::string names;  // the files, as the summary names them
  int lines_run = 0;
  int lines = 0;
};

BatchRunState state;

void tell(const std::string& text) {
  if (state.output) state.output->flush();  // the session so far stands before the message
  write_standard_error((text + "\n").c_str());
}

void summarise(const std::vector<std::string>& failed) {
  std::string text = state.names + ": " + std::to_string(state.lines_run) + " of " +
                     std::to_string(state.lines) + " lines run; ";
  if (failed.empty()) {
    text += "every line held.";
  } else {
    text += std::to_string(failed.size()) + " failed:";
    for (size_t i = 0; i < failed.size(); ++i) text += (i ? ", " : " ") + failed[i];
    text += ".";
  }
  tell(text);
}

// A run that the program leaves from inside (a port that does not open): the session
// so far is written out, then one line says that the run ended early.
void release_batch_at_exit() {
  if (state.output) state.output->finish();
  symbols_discard();
  session_log_stop();
  if (!state.names.empty()) {
    write_standard_error((state.names + ": " + std::to_string(state.lines_run) + " of " +
                          std::to_string(state.lines) +
                          " lines run; vok ended before the run did.\n")
                             .c_str());
  }
}

// Puts the seams of a console with nobody at it in place, and the old ones back after.
class UnattendedConsole {
 public:
  explicit UnattendedConsole(BatchOutput* output) : saved_(seams()) {
    seams().keys = &keys_;
    seams().console = output;
    seams().runner = &programs_;
    set_console_unattended(true);
  }
  ~UnattendedConsole() {
    set_console_unattended(false);
    seams() = saved_;
  }
  UnattendedConsole(const UnattendedConsole&) = delete;
  UnattendedConsole& operator=(const UnattendedConsole&) = delete;

 private:
  Seams saved_;
  NoKeys keys_;
  NoPrograms programs_;
};

void start_log(const std::string& path) {
  if (path.empty()) return;
  std::string message;
  if (!session_log_start(path.c_str(), &message)) tell("vok: " + message);
}

// The names and the symbol format as the run found them, before vok.prf was read.
struct StartingNames {
  char load[sizeof load_file_name];
  char browse[sizeof browse_file_name];
  char symbols[sizeof symbol_file_name];
  char format[sizeof symbol_format];
};

StartingNames starting_names() {
  StartingNames names;
  copy_text(names.load, load_file_name, sizeof names.load);
  copy_text(names.browse, browse_file_name, sizeof names.browse);
  copy_text(names.symbols, symbol_file_name, sizeof names.symbols);
  copy_text(names.format, symbol_format, sizeof names.format);
  return names;
}

// vok's own state as at the start of a run, for each file: the names, the settings and
// symbols of the folder, symbols in the board's answers as --sym says, the log of the command
// line.
void start_afresh(const ProgramOptions& options, const StartingNames& names) {
  session_log_stop();
  copy_text(load_file_name, names.load, sizeof load_file_name);
  copy_text(browse_file_name, names.browse, sizeof browse_file_name);
  copy_text(symbol_file_name, names.symbols, sizeof symbol_file_name);
  copy_text(symbol_format, names.format, sizeof symbol_format);
  reset_breakpoint_table();
  settings_load();
  symbols_reload();
  show_symbols_in_answers(options.sym);
  start_log(options.log_file);
}

bool read_files(const ProgramOptions& options, std::vector<BatchFile>* files) {
  for (const std::string& path : options.batch_files) {
    BatchFile file;
    std::string error;
    if (!read_batch_file(path, &file, &error)) {
      write_standard_error(("vok: " + error + "\n").c_str());
      return false;
    }
    files->push_back(std::move(file));
  }
  return true;
}

std::string names_of(const std::vector<BatchFile>& files) {
  std::string names;
  for (const BatchFile& file : files) names += (names.empty() ? "" : " ") + file.name;
  return names;
}

// The files one after the other on one link; the exit status.
int run_files(const ProgramOptions& options, const std::vector<BatchFile>& files,
              BatchOutput& output, std::vector<BatchSuite>* suites) {
  std::vector<std::string> failed;
  bool lost = false;
  bool stopped = false;
  const StartingNames names = starting_names();
  const int code = link_try_open();
  if (code != kSerialOpened) {
    tell("vok: " + visible_text(link_device_name()) + ": " + link_open_failure(code));
    return kBatchBoardLost;
  }
  for (const BatchFile& file : files) {
    start_afresh(options, names);
    suites->push_back(BatchSuite{file.name, 0, {}});
    const size_t failures_before = failed.size();
    BatchFileRun run(file, options.keep_going, output, suites->back(), &state.lines_run);
    run.run(&failed);
    lost = lost || run.board_lost();
    stopped = stopped || run.stopped();
    if (lost || stopped || (failed.size() > failures_before && !options.keep_going)) break;
  }
  output.finish();
  summarise(failed);
  if (lost) return kBatchBoardLost;
  return failed.empty() ? kBatchHeld : kBatchFailed;
}

}  // namespace

int run_batch(const ProgramOptions& options) {
  std::vector<BatchFile> files;
  if (!read_files(options, &files)) return kBatchBadFile;
  BatchOutput output(seams().console);
  std::vector<BatchSuite> suites;
  int status = kBatchFailed;
  {
    UnattendedConsole console(&output);
    state.output = &output;
    state.names = names_of(files);
    state.lines_run = 0;
    state.lines = 0;
    for (const BatchFile& file : files) state.lines += static_cast<int>(file.lines.size());
    set_exit_step(release_batch_at_exit);
    install_signal_handlers(&break_pending);
    status = run_files(options, files, output, &suites);
    link_close();
    symbols_discard();
    session_log_stop();
    restore_signal_handlers();
    set_exit_step(nullptr);
    state = BatchRunState{};
  }
  std::string reason;
  if (!options.junit_file.empty() && !write_junit_report(options.junit_file, suites, &reason)) {
    write_standard_error(
        ("vok: the JUnit report " + options.junit_file + " cannot be written: " + reason + "\n")
            .c_str());
    if (status == kBatchHeld) status = kBatchFailed;
  }
  return status;
}

void reset_batch_run() { state = BatchRunState{}; }
