#include "terminal/batch_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "console/keys.h"
#include "console/session_log.h"
#include "console/text_helpers.h"
#include "console/unattended.h"
#include "console/visible_text.h"
#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "settings/settings_file.h"
#include "symbolic/board_output.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/line_editor.h"
#include "symbolic/monitor_dialogue.h"
#include "symbols/symbol_file.h"
#include "terminal/batch_expectation.h"
#include "terminal/batch_file.h"
#include "terminal/batch_output.h"
#include "terminal/download.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

namespace {

constexpr int kDefaultTimeoutMs = 5000;
// After the prompt the line must stay quiet this long before the next line goes: the
// rest of the answer, and the prompt that answers the dispatcher's CR LF, come first.
constexpr int kQuietMs = 200;
// A wait inside a dialogue looks at its deadline at least this often.
constexpr int kDialogueWakeMs = 1000;
// How many received bytes one look takes at most.
constexpr size_t kRunLength = 256;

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

enum class Answer { kAnswered, kTimedOut, kLinkLost, kStopped };

// The run in progress, for the exit step of a program that ends from inside it (a port
// that does not open).
struct BatchRunState {
  BatchOutput* output = nullptr;
  const BatchFile* file = nullptr;
  int lines_run = 0;
};

BatchRunState state;

int64_t now_ms() { return seams().clock->now_ms(); }

bool stop_requested() { return break_pending != 0 || termination_requested(); }

bool link_gone() {
  return evm_port == nullptr || (evm_port->device_lost() && evm_port->receive_waiting() == 0);
}

void tell(const std::string& text) {
  if (state.output) state.output->flush();  // the session so far stands before the message
  write_standard_error((text + "\n").c_str());
}

class BatchRun : public DialogueKeys {
 public:
  BatchRun(const BatchFile& file, bool keep_going, BatchOutput& output)
      : file_(file), keep_going_(keep_going), output_(output) {}

  int run();

  int next_key(bool prompt_seen) override;
  int wait_ms() override;

 private:
  void run_line(const BatchLine& line);
  void dispatch(const BatchLine& line);
  void download(const BatchLine& line);
  void send_native(const BatchLine& line);
  void check(const BatchLine& line);
  void pause(const BatchLine& line);

  // A line that sends begins (null: the start): its output, its time and its prompt
  // start from here.
  void begin(const BatchLine* line);
  // Waits for the prompt (when want_prompt) and a quiet line; a failure is noted for
  // line.
  void await(const BatchLine& line, bool want_prompt);
  Answer wait_for_answer(bool want_prompt);
  // Shows what the EVM sent; true when anything came.
  bool take_output();
  // Notes output that came since the last look, however it was shown.
  void note_activity();

  void fail(const BatchLine* line, const std::string& what);
  void end_run(const BatchLine* line, Answer answer);
  std::string place(const BatchLine* line) const;
  std::string output_name() const;
  void summarise() const;

  const BatchFile& file_;
  const bool keep_going_;
  BatchOutput& output_;
  size_t next_ = 0;  // the next line of the file
  int timeout_ms_ = kDefaultTimeoutMs;
  bool ended_ = false;
  std::vector<std::string> failed_;  // "NAME:LINE" of each failure

  // The latest line that sent something, whose output the expectations look at.
  const BatchLine* sender_ = nullptr;
  const BatchLine* current_ = nullptr;  // the line that runs (a dialogue's !native too)
  bool current_failed_ = false;
  int64_t deadline_ms_ = 0;
  int64_t last_activity_ms_ = 0;
  size_t prompts_at_begin_ = 0;
  size_t bytes_seen_ = 0;

  // The keys of a dialogue: the !native line it took last, and how far it is sent.
  std::string dialogue_keys_;
  size_t dialogue_sent_ = 0;
  bool dialogue_timed_out_ = false;
};

int BatchRun::run() {
  settings_load();
  symbols_reload();
  int code = link_try_open();
  if (code != kSerialOpened) {
    tell("vok: " + visible_text(link_device_name()) + ": " + link_open_failure(code));
    return kBatchBoardUnreachable;
  }
  link_send_line_end();  // as symbolic mode begins: the monitor answers with its prompt
  begin(nullptr);
  Answer answer = wait_for_answer(true);
  if (answer == Answer::kTimedOut) fail(nullptr, "no prompt from the board on " +
                                                     visible_text(link_device_name()) + " within " +
                                                     std::to_string(timeout_ms_) + " ms");
  if (answer == Answer::kLinkLost || answer == Answer::kStopped) end_run(nullptr, answer);
  while (!ended_ && next_ < file_.lines.size()) {
    const BatchLine& line = file_.lines[next_++];
    ++state.lines_run;
    current_ = &line;
    current_failed_ = false;
    run_line(line);
  }
  output_.finish();
  summarise();
  return failed_.empty() ? kBatchHeld : kBatchFailed;
}

void BatchRun::run_line(const BatchLine& line) {
  switch (line.action) {
    case BatchAction::kCommand:
      dispatch(line);
      return;
    case BatchAction::kDownload:
      download(line);
      return;
    case BatchAction::kNative:
      send_native(line);
      return;
    case BatchAction::kExpect:
    case BatchAction::kExpectNot:
      check(line);
      return;
    case BatchAction::kWait:
      pause(line);
      return;
    case BatchAction::kTimeout:
      timeout_ms_ = line.milliseconds;
      return;
  }
}

// As typed: each character through the line editor, which echoes it after the prompt,
// then Enter. The dialogues of asm, mm and rm take their keys from the !native lines
// that follow.
void BatchRun::dispatch(const BatchLine& line) {
  start_new_line();
  for (char c : line.text) accept_line_char(static_cast<unsigned char>(c));
  begin(&line);
  finish_line();
  dialogue_keys_.clear();
  dialogue_sent_ = 0;
  dialogue_timed_out_ = false;
  set_dialogue_keys(this);
  dispatch_command_line();
  set_dialogue_keys(nullptr);
  start_new_line();
  if (dialogue_timed_out_) {
    fail(current_, "no answer from the board within " + std::to_string(timeout_ms_) +
                       " ms in the dialogue");
    return;
  }
  await(line, true);
}

void BatchRun::download(const BatchLine& line) {
  char saved[sizeof load_file_name];
  copy_text(saved, load_file_name, sizeof saved);
  if (!line.text.empty()) copy_text(load_file_name, line.text.c_str(), sizeof load_file_name);
  begin(&line);
  DownloadEnding ending = download_srecords();
  copy_text(load_file_name, saved, sizeof load_file_name);
  if (ending == DownloadEnding::kBreak || ending == DownloadEnding::kProgramEnding) {
    end_run(&line, Answer::kStopped);
    return;
  }
  // As after CNTL_T: the EVM gets CR LF, and its prompt ends the line's output.
  link_send_line_end();
  deadline_ms_ = now_ms() + timeout_ms_;
  if (const char* failure = download_failure(ending)) fail(&line, failure);
  await(line, true);
}

// The bytes go to the board as they stand; vok acts on none of them. A text that ends
// no line of the monitor's (no CR) is answered by no prompt: then only quiet is awaited.
void BatchRun::send_native(const BatchLine& line) {
  begin(&line);
  for (char c : line.text) link_send_char(evm_port, static_cast<unsigned char>(c));
  if (evm_port) evm_port->flush_transmit();
  await(line, line.text.find('\r') != std::string::npos);
}

void BatchRun::check(const BatchLine& line) {
  bool holds = output_holds(output_.since_mark(), line.text, line.pattern);
  bool wanted = line.action == BatchAction::kExpect;
  if (holds == wanted) return;
  std::string what = line.pattern ? "a line matching /" + line.text + "/" : "\"" + line.text + "\"";
  fail(&line, std::string(wanted ? "expected " : "did not expect ") + what + " in " + output_name());
}

// The board's output is shown meanwhile, and is part of the output that expectations
// after the wait look at.
void BatchRun::pause(const BatchLine& line) {
  int64_t until = now_ms() + line.milliseconds;
  for (;;) {
    if (stop_requested()) return end_run(&line, Answer::kStopped);
    if (take_output()) continue;
    if (link_gone()) return end_run(&line, Answer::kLinkLost);
    int64_t left = until - now_ms();
    if (left <= 0) return;
    wait_for_activity(evm_port, static_cast<int>(left));
  }
}

void BatchRun::begin(const BatchLine* line) {
  output_.mark();
  sender_ = line;
  deadline_ms_ = now_ms() + timeout_ms_;
  last_activity_ms_ = now_ms();
  prompts_at_begin_ = output_.prompts();
  bytes_seen_ = output_.bytes();
}

void BatchRun::await(const BatchLine& line, bool want_prompt) {
  Answer answer = wait_for_answer(want_prompt);
  if (answer == Answer::kAnswered) return;
  if (answer != Answer::kTimedOut) return end_run(&line, answer);
  bool prompted = output_.prompts() > prompts_at_begin_;
  fail(&line, std::string(prompted || !want_prompt ? "the board did not go quiet"
                                                    : "no prompt from the board") +
                  " within " + std::to_string(timeout_ms_) + " ms");
}

Answer BatchRun::wait_for_answer(bool want_prompt) {
  for (;;) {
    if (stop_requested()) return Answer::kStopped;
    bool came = take_output();
    note_activity();
    int64_t now = now_ms();
    if (now >= deadline_ms_) return Answer::kTimedOut;
    if (came) continue;
    if (link_gone()) return Answer::kLinkLost;
    bool prompted = !want_prompt || output_.prompts() > prompts_at_begin_;
    int64_t quiet_at = last_activity_ms_ + kQuietMs;
    if (prompted && now >= quiet_at) return Answer::kAnswered;
    int64_t until = prompted ? std::min(quiet_at, deadline_ms_) : deadline_ms_;
    wait_for_activity(evm_port, static_cast<int>(until - now));
  }
}

bool BatchRun::take_output() {
  uint8_t received[kRunLength];
  size_t count = link_poll_chars(evm_port, received, sizeof received);
  if (count == 0) return false;
  // The board's bytes as they came, and the source lines as the screen has them.
  symbolic_display().show(received, count);
  return true;
}

void BatchRun::note_activity() {
  if (output_.bytes() == bytes_seen_) return;
  bytes_seen_ = output_.bytes();
  last_activity_ms_ = now_ms();
}

// A dialogue's keys: the !native lines right after the line that opened it, each sent
// once the board has prompted for it. When they run out the mode is ended with '.', as
// the user ends it, so the board is back at its command level for the next line.
int BatchRun::next_key(bool prompt_seen) {
  if (stop_requested()) return kEndDialogue;
  if (now_ms() >= deadline_ms_) {
    dialogue_timed_out_ = true;
    return kEndDialogue;
  }
  if (dialogue_sent_ < dialogue_keys_.size())
    return static_cast<unsigned char>(dialogue_keys_[dialogue_sent_++]);
  if (!prompt_seen) return kNoKeyYet;
  if (next_ < file_.lines.size() && file_.lines[next_].action == BatchAction::kNative) {
    current_ = &file_.lines[next_++];
    ++state.lines_run;
    dialogue_keys_ = current_->text;
    dialogue_sent_ = 0;
    deadline_ms_ = now_ms() + timeout_ms_;
    return next_key(false);
  }
  return '.';
}

int BatchRun::wait_ms() {
  int64_t left = deadline_ms_ - now_ms();
  return static_cast<int>(std::clamp<int64_t>(left, 0, kDialogueWakeMs));
}

void BatchRun::fail(const BatchLine* line, const std::string& what) {
  if (line && line == current_ && current_failed_) return;  // one failure per line
  if (line == current_) current_failed_ = true;
  tell(place(line) + ": " + what);
  failed_.push_back(line ? place(line) : file_.name + " (start)");
  if (!keep_going_) ended_ = true;
}

void BatchRun::end_run(const BatchLine* line, Answer answer) {
  if (answer == Answer::kLinkLost) {
    fail(line, std::string("the link to ") + link_device_name() + " was lost");
  } else {
    fail(line, break_pending ? "stopped by Ctrl-C" : "stopped: vok was asked to end");
  }
  ended_ = true;
}

std::string BatchRun::place(const BatchLine* line) const {
  return line && line->number > 0 ? file_.name + ":" + std::to_string(line->number) : file_.name;
}

std::string BatchRun::output_name() const {
  if (!sender_) return "the output since the start";
  return "the output of line " + std::to_string(sender_->number);
}

void BatchRun::summarise() const {
  std::string text = file_.name + ": " + std::to_string(state.lines_run) + " of " +
                     std::to_string(file_.lines.size()) + " lines run; ";
  if (failed_.empty()) {
    text += "every line held.";
  } else {
    text += std::to_string(failed_.size()) + " failed:";
    for (size_t i = 0; i < failed_.size(); ++i) text += (i ? ", " : " ") + failed_[i];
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
  if (state.file) {
    write_standard_error((state.file->name + ": " + std::to_string(state.lines_run) + " of " +
                          std::to_string(state.file->lines.size()) +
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

}  // namespace

int run_batch(const ProgramOptions& options) {
  BatchFile file;
  std::string error;
  if (!read_batch_file(options.batch_file, &file, &error)) {
    write_standard_error(("vok: " + error + "\n").c_str());
    return kBatchBadFile;
  }
  BatchOutput output(seams().console);
  int status = kBatchFailed;
  {
    UnattendedConsole console(&output);
    state.output = &output;
    state.file = &file;
    state.lines_run = 0;
    set_exit_step(release_batch_at_exit);
    install_signal_handlers(&break_pending);
    start_log(options.log_file);
    BatchRun run(file, options.keep_going, output);
    status = run.run();
    link_close();
    symbols_discard();
    session_log_stop();
    restore_signal_handlers();
    set_exit_step(nullptr);
    state = BatchRunState{};
  }
  return status;
}

void reset_batch_run() { state = BatchRunState{}; }
