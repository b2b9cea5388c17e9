#include "terminal/batch_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "console/fault_messages.h"
#include "console/keys.h"
#include "console/session_log.h"
#include "console/text_helpers.h"
#include "console/unattended.h"
#include "console/visible_text.h"
#include "forms/breakpoint_table.h"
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
#include "terminal/batch_report.h"
#include "terminal/download.h"
#include "terminal/download_ending.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

namespace {

constexpr int kDefaultTimeoutMs = 5000;
// How long the line must stay quiet before an !expect-not looks, and at the end of a
// file: nothing tells that nothing more will come.
constexpr int kQuietMs = 200;
// After the prompt that ends a run (g, p, t) the dispatcher's line end may have reached
// the board before the program stopped, and then gets a prompt of its own: it has come
// within this long of quiet, or it will not.
constexpr int kRunEndSettleMs = 30;
// At the start the board may have sent prompts of its own before the one that answers
// vok's line end (a board just reset, a line just opened): they have all come once the
// line has been quiet this long after the first.
constexpr int kStartSettleMs = 30;
// A wait for an !expect's text looks again at least this often while output streams in.
constexpr int kExpectLookMs = 50;
// A wait inside a dialogue looks at its deadline at least this often.
constexpr int kDialogueWakeMs = 1000;
// How many received bytes one look takes at most.
constexpr size_t kRunLength = 256;
// A failure quotes at most this many of the last lines of the output, each cut to
// kQuotedLineLength characters.
constexpr size_t kQuotedLines = 8;
constexpr size_t kQuotedLineLength = 200;
// The byte that stops a program left running before the next line is sent: the
// monitor drops the byte that aborts a run.
constexpr int kAbortByte = ' ';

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
  std::string names;  // the files, as the summary names them
  int lines_run = 0;
  int lines = 0;
};

BatchRunState state;

int64_t now_ms() { return seams().clock->now_ms(); }

bool stop_requested() { return break_pending != 0 || termination_requested(); }

bool link_gone() {
  return evm_port == nullptr || (evm_port->device_lost() && evm_port->receive_waiting() == 0);
}

uint64_t returns_sent() { return evm_port ? evm_port->returns_queued() : 0; }
uint64_t prompts_taken() { return evm_port ? evm_port->prompts_taken() : 0; }

void tell(const std::string& text) {
  if (state.output) state.output->flush();  // the session so far stands before the message
  write_standard_error((text + "\n").c_str());
}

// The last lines of output that hold anything, each indented, for a failure's message.
std::string quoted_tail(const std::string& output) {
  std::vector<std::string> lines;
  size_t end = output.size();
  while (end > 0 && lines.size() < kQuotedLines) {
    size_t start = output.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::string line = output.substr(start, end - start);
    if (line.size() > kQuotedLineLength) line = line.substr(0, kQuotedLineLength) + "...";
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
    end = start == 0 ? 0 : start - 1;
  }
  std::string quoted;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) quoted += "    " + *line + "\n";
  return quoted;
}

// The line of a file as it was written, for the names of the report's cases.
std::string written(const BatchLine& line) {
  switch (line.action) {
    case BatchAction::kExpect:
    case BatchAction::kExpectNot: {
      std::string word = line.action == BatchAction::kExpect ? "!expect " : "!expect-not ";
      return word + (line.pattern ? "/" + line.text + "/" : line.text);
    }
    case BatchAction::kDownload:
      return "!download" + (line.text.empty() ? "" : " " + line.text);
    case BatchAction::kNative:
      return "!native";
    case BatchAction::kWait:
      return "!wait " + std::to_string(line.milliseconds);
    case BatchAction::kTimeout:
      return "!timeout " + std::to_string(line.milliseconds);
    case BatchAction::kCommand:
      break;
  }
  return line.text;
}

// g, p and t end with the reason and the register line, then the prompt; the line end
// the dispatcher sends after them may be dropped by the running board.
bool runs_the_program(const BatchLine& line) {
  std::string word = line.text.substr(0, line.text.find_first_of(" \t"));
  return word.size() == 1 && std::strchr("gGpPtT", word[0]) != nullptr;
}

// The lines of output the board began with ILLEGAL: its errors.
std::vector<std::string> board_errors(const std::string& output) {
  std::vector<std::string> errors;
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    if (output.compare(start, 7, "ILLEGAL") == 0) errors.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return errors;
}

class BatchRun : public DialogueKeys {
 public:
  BatchRun(const BatchFile& file, bool keep_going, BatchOutput& output, BatchSuite& suite)
      : file_(file), keep_going_(keep_going), output_(output), suite_(suite) {}

  // Runs the file from a fresh prompt; the places of its failures go to *failed.
  void run(std::vector<std::string>* failed);
  bool board_lost() const { return board_lost_; }
  bool stopped() const { return stopped_; }

  int next_key(bool prompt_seen) override;
  int wait_ms() override;

 private:
  void run_line(const BatchLine& line);
  void dispatch(const BatchLine& line);
  void download(const BatchLine& line);
  void send_native(const BatchLine& line);
  void expect(const BatchLine& line);
  void expect_not(const BatchLine& line);
  void pause(const BatchLine& line);
  void stop_program(const BatchLine& line);
  void finish_file();

  // A line that sends begins (null: the start): its output, its time and its prompts
  // start from here.
  void begin(const BatchLine* line, bool new_output = true);
  // Waits until the board has answered every line end sent since begin (and extra
  // prompts more); a failure is noted for line.
  bool await_prompts(const BatchLine& line, bool run_command);
  bool await_quiet(const BatchLine& line);
  Answer wait_for_prompts(size_t wanted);
  Answer wait_for_quiet(int quiet_ms);
  Answer wait_for_text(const BatchLine& line, bool* holds);
  size_t prompts_wanted() const;
  size_t prompts_come() const { return static_cast<size_t>(prompts_taken() - prompts_at_begin_); }
  bool timed_out(const BatchLine& line, Answer answer, const std::string& what);
  // Shows what the EVM sent; true when anything came.
  bool take_output();
  void note_activity();

  // The error messages of the line just done fail it unless an expectation right
  // after it names them.
  void check_faults(const BatchLine& line);
  bool excused(const std::string& message) const;

  void pass(const BatchLine& line);
  void fail(const BatchLine* line, const std::string& what, bool quote = false);
  void end_run(const BatchLine* line, Answer answer);
  std::string place(const BatchLine* line) const;
  std::string output_name() const;
  double seconds_since_sender() const { return (now_ms() - sender_ms_) / 1000.0; }

  const BatchFile& file_;
  const bool keep_going_;
  BatchOutput& output_;
  BatchSuite& suite_;
  size_t next_ = 0;  // the next line of the file
  int timeout_ms_ = kDefaultTimeoutMs;
  bool ended_ = false;
  bool board_lost_ = false;
  bool stopped_ = false;
  std::vector<std::string>* failed_ = nullptr;

  // The latest line that sent something, whose output the expectations look at.
  const BatchLine* sender_ = nullptr;
  int64_t sender_ms_ = 0;
  const BatchLine* current_ = nullptr;  // the line that runs (a dialogue's !native too)
  bool current_failed_ = false;
  int64_t deadline_ms_ = 0;
  int64_t last_activity_ms_ = 0;
  uint64_t prompts_at_begin_ = 0;
  uint64_t returns_at_begin_ = 0;
  size_t extra_prompts_ = 0;  // answered by a prompt, but no line end: a dialogue's '.'
  size_t bytes_seen_ = 0;
  bool program_running_ = false;  // a line before a !wait left a program running
  bool answered_ = false;         // the board has answered every line end sent

  // The keys of a dialogue: the !native line it took last, and how far it is sent.
  std::string dialogue_keys_;
  size_t dialogue_sent_ = 0;
  bool dialogue_timed_out_ = false;
};

void BatchRun::run(std::vector<std::string>* failed) {
  failed_ = failed;
  const int64_t started = now_ms();
  // A !timeout at the top of the file bounds the wait for the first prompt too.
  for (const BatchLine& line : file_.lines) {
    if (line.action != BatchAction::kTimeout) break;
    timeout_ms_ = line.milliseconds;
  }
  link_send_line_end();  // as symbolic mode begins: the monitor answers with its prompt
  begin(nullptr);
  Answer answer = wait_for_prompts(1);
  if (answer == Answer::kAnswered) answer = wait_for_quiet(kStartSettleMs);
  if (answer == Answer::kTimedOut) {
    fail(nullptr, "no prompt from the board on " + visible_text(link_device_name()) + " within " +
                      std::to_string(timeout_ms_) + " ms");
    board_lost_ = true;
    ended_ = true;
  } else if (answer != Answer::kAnswered) {
    end_run(nullptr, answer);
  }
  answered_ = answer == Answer::kAnswered;
  board_answered = answered_ ? 1 : 0;
  while (!ended_ && next_ < file_.lines.size()) {
    const BatchLine& line = file_.lines[next_++];
    ++state.lines_run;
    current_ = &line;
    current_failed_ = false;
    run_line(line);
  }
  if (!ended_) finish_file();
  if (suite_.cases.empty()) {
    BatchCase whole;
    whole.name = file_.name;
    whole.failed = !failed->empty();
    whole.message = whole.failed ? "failed at " + failed->front() : "";
    suite_.cases.push_back(whole);
  }
  suite_.seconds = (now_ms() - started) / 1000.0;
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
      expect(line);
      return;
    case BatchAction::kExpectNot:
      expect_not(line);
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
// that follow. A line directly followed by !wait leaves a program running: it is done
// when the wait is.
void BatchRun::dispatch(const BatchLine& line) {
  const bool stopped_program = program_running_;
  if (program_running_) stop_program(line);
  if (ended_) return;
  start_new_line();
  for (char c : line.text) accept_line_char(static_cast<unsigned char>(c));
  begin(&line, !stopped_program);  // the program's end is part of this line's output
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
                       " ms in the dialogue", true);
    return;
  }
  if (next_ < file_.lines.size() && file_.lines[next_].action == BatchAction::kWait) {
    program_running_ = true;
    answered_ = false;
    board_answered = 0;
    return;
  }
  if (await_prompts(line, runs_the_program(line))) check_faults(line);
}

void BatchRun::download(const BatchLine& line) {
  const bool stopped_program = program_running_;
  if (program_running_) stop_program(line);
  if (ended_) return;
  char saved[sizeof load_file_name];
  copy_text(saved, load_file_name, sizeof saved);
  if (!line.text.empty()) copy_text(load_file_name, line.text.c_str(), sizeof load_file_name);
  begin(&line, !stopped_program);
  DownloadEnding ending = download_srecords();
  copy_text(load_file_name, saved, sizeof load_file_name);
  if (ending == DownloadEnding::kBreak || ending == DownloadEnding::kProgramEnding) {
    end_run(&line, Answer::kStopped);
    return;
  }
  // As after CNTL_T: the EVM gets CR LF, and its prompt ends the line's output. The
  // download's own prompts have come with its echo.
  prompts_at_begin_ = prompts_taken();
  returns_at_begin_ = returns_sent();
  extra_prompts_ = 0;
  link_send_line_end();
  deadline_ms_ = now_ms() + timeout_ms_;
  if (const char* failure = download_failure(ending)) fail(&line, failure, true);
  if (await_prompts(line, false)) check_faults(line);
}

// The bytes go to the board as they stand; vok acts on none of them. A text that ends
// no line of the monitor's (no CR) is answered by no prompt: then quiet is awaited.
void BatchRun::send_native(const BatchLine& line) {
  begin(&line);
  const bool aborts = program_running_ && line.text.find_first_not_of("\r\n") != std::string::npos;
  if (aborts) {
    extra_prompts_ = 1;  // the byte that stops the program is answered by the prompt
    program_running_ = false;
  }
  for (char c : line.text) link_send_char(evm_port, static_cast<unsigned char>(c));
  if (evm_port) evm_port->flush_transmit();
  if (prompts_wanted() == 0 ? await_quiet(line) : await_prompts(line, false)) check_faults(line);
}

// Waits, within the time-out, until the output of the line before holds the text.
void BatchRun::expect(const BatchLine& line) {
  deadline_ms_ = now_ms() + timeout_ms_;
  bool holds = false;
  Answer answer = wait_for_text(line, &holds);
  if (answer == Answer::kLinkLost || answer == Answer::kStopped) {
    if (!holds) return end_run(&line, answer);
  }
  if (holds) return pass(line);
  std::string what = line.pattern ? "a line matching /" + line.text + "/" : "\"" + line.text + "\"";
  fail(&line, "expected " + what + " in " + output_name() + " within " +
                  std::to_string(timeout_ms_) + " ms",
       true);
}

// Once the board has answered every line end of the line, it is at its command level
// and sends nothing more: what has come is all. Otherwise (after a !wait, a !native
// without CR) nothing tells that what is not wanted will not come later: the line must
// go quiet.
void BatchRun::expect_not(const BatchLine& line) {
  deadline_ms_ = now_ms() + timeout_ms_;
  Answer answer = wait_for_quiet(answered_ ? 0 : kQuietMs);
  if (answer == Answer::kLinkLost || answer == Answer::kStopped) return end_run(&line, answer);
  if (!output_holds(output_.since_mark(), line.text, line.pattern)) return pass(line);
  std::string what = line.pattern ? "a line matching /" + line.text + "/" : "\"" + line.text + "\"";
  fail(&line, "did not expect " + what + " in " + output_name(), true);
}

// The board's output is shown meanwhile, and is part of the output that expectations
// after the wait look at. A program left running by the line before may stop meanwhile.
void BatchRun::pause(const BatchLine& line) {
  int64_t until = now_ms() + line.milliseconds;
  for (;;) {
    if (stop_requested()) return end_run(&line, Answer::kStopped);
    if (take_output()) continue;
    if (link_gone()) return end_run(&line, Answer::kLinkLost);
    int64_t left = until - now_ms();
    if (left <= 0) break;
    wait_for_activity(evm_port, static_cast<int>(left));
  }
  if (!program_running_ || !sender_) return;
  if (prompts_come() > 0) program_running_ = false;  // it stopped: its prompt has come
  check_faults(*sender_);
}

// The board takes the next line only once the program has stopped: one byte aborts it,
// and the reason, the register line and the prompt answer.
void BatchRun::stop_program(const BatchLine& line) {
  program_running_ = false;
  begin(&line);
  link_send_char(evm_port, kAbortByte);
  if (evm_port) evm_port->flush_transmit();
  extra_prompts_ = 1;
  await_prompts(line, false);
}

// The end of a file: what still comes is shown, until the line goes quiet.
void BatchRun::finish_file() {
  deadline_ms_ = now_ms() + timeout_ms_;
  Answer answer = wait_for_quiet(answered_ ? 0 : kQuietMs);
  if (answer == Answer::kLinkLost || answer == Answer::kStopped) end_run(nullptr, answer);
}

void BatchRun::begin(const BatchLine* line, bool new_output) {
  if (new_output) {
    output_.mark();
    take_fault_messages();  // what came before belongs to no line of this one
  }
  sender_ = line;
  sender_ms_ = now_ms();
  deadline_ms_ = now_ms() + timeout_ms_;
  last_activity_ms_ = now_ms();
  prompts_at_begin_ = prompts_taken();
  returns_at_begin_ = returns_sent();
  extra_prompts_ = 0;
  bytes_seen_ = output_.bytes();
}

size_t BatchRun::prompts_wanted() const {
  return static_cast<size_t>(returns_sent() - returns_at_begin_) + extra_prompts_;
}

bool BatchRun::await_prompts(const BatchLine& line, bool run_command) {
  const size_t wanted = prompts_wanted();
  Answer answer = wait_for_prompts(run_command ? std::min<size_t>(wanted, 1) : wanted);
  if (answer == Answer::kAnswered && run_command && wanted > 1) {
    // The dispatcher's prompt, if the board was back at its command level in time.
    while (prompts_come() < wanted && answer == Answer::kAnswered) {
      int64_t before = last_activity_ms_;
      answer = wait_for_quiet(kRunEndSettleMs);
      if (last_activity_ms_ == before) break;
    }
  }
  answered_ = answer == Answer::kAnswered;
  board_answered = answered_ ? 1 : 0;
  if (answer == Answer::kAnswered) return true;
  return !timed_out(line, answer, prompts_come() > 0 ? "not every prompt came from the board"
                                                     : "no prompt from the board");
}

bool BatchRun::await_quiet(const BatchLine& line) {
  Answer answer = wait_for_quiet(kQuietMs);
  answered_ = false;
  board_answered = 0;
  if (answer == Answer::kAnswered) return true;
  return !timed_out(line, answer, "the board did not go quiet");
}

// False and the failure noted for every answer but kAnswered.
bool BatchRun::timed_out(const BatchLine& line, Answer answer, const std::string& what) {
  if (answer == Answer::kAnswered) return false;
  if (answer != Answer::kTimedOut) {
    end_run(&line, answer);
    return true;
  }
  fail(&line, what + " within " + std::to_string(timeout_ms_) + " ms", true);
  return true;
}

Answer BatchRun::wait_for_prompts(size_t wanted) {
  for (;;) {
    if (stop_requested()) return Answer::kStopped;
    bool came = take_output();
    note_activity();
    if (prompts_come() >= wanted) return Answer::kAnswered;
    int64_t now = now_ms();
    if (now >= deadline_ms_) return Answer::kTimedOut;
    if (came) continue;
    if (link_gone()) return Answer::kLinkLost;
    wait_for_activity(evm_port, static_cast<int>(deadline_ms_ - now));
  }
}

Answer BatchRun::wait_for_quiet(int quiet_ms) {
  for (;;) {
    if (stop_requested()) return Answer::kStopped;
    bool came = take_output();
    note_activity();
    int64_t now = now_ms();
    if (now >= deadline_ms_) return Answer::kTimedOut;
    if (came) continue;
    if (link_gone()) return Answer::kLinkLost;
    int64_t quiet_at = last_activity_ms_ + quiet_ms;
    if (now >= quiet_at) return Answer::kAnswered;
    wait_for_activity(evm_port, static_cast<int>(std::min(quiet_at, deadline_ms_) - now));
  }
}

// Looks each time output has come and the line has nothing more waiting, and at least
// every kExpectLookMs while it streams in; each look is linear in the output.
Answer BatchRun::wait_for_text(const BatchLine& line, bool* holds) {
  *holds = output_holds(output_.since_mark(), line.text, line.pattern);
  int64_t looked = now_ms();
  size_t looked_at = output_.bytes();
  while (!*holds) {
    if (stop_requested()) return Answer::kStopped;
    bool came = take_output();
    int64_t now = now_ms();
    if (output_.bytes() != looked_at && (!came || now - looked >= kExpectLookMs)) {
      output_.flush();
      *holds = output_holds(output_.since_mark(), line.text, line.pattern);
      looked = now_ms();
      looked_at = output_.bytes();
      continue;
    }
    if (now >= deadline_ms_) return Answer::kTimedOut;
    if (came) continue;
    if (link_gone()) return Answer::kLinkLost;
    wait_for_activity(evm_port, static_cast<int>(deadline_ms_ - now));
  }
  return Answer::kAnswered;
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

void BatchRun::check_faults(const BatchLine& line) {
  std::vector<std::string> messages = take_fault_messages();
  for (std::string& error : board_errors(output_.since_mark())) messages.push_back(error);
  for (const std::string& message : messages) {
    if (excused(message)) continue;
    fail(&line, "the output holds the error \"" + message + "\"");
    if (ended_) return;
  }
}

// An !expect or !expect-not right after the line (one of those that follow it) that
// names the message: the error is what the file looks for.
bool BatchRun::excused(const std::string& message) const {
  for (size_t i = next_; i < file_.lines.size(); ++i) {
    const BatchLine& after = file_.lines[i];
    if (after.action != BatchAction::kExpect && after.action != BatchAction::kExpectNot) break;
    if (output_holds(message, after.text, after.pattern)) return true;
  }
  return false;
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
  if (dialogue_sent_ < dialogue_keys_.size()) {
    const char key = dialogue_keys_[dialogue_sent_++];
    if (key == '.') ++extra_prompts_;
    return static_cast<unsigned char>(key);
  }
  if (!prompt_seen) return kNoKeyYet;
  if (next_ < file_.lines.size() && file_.lines[next_].action == BatchAction::kNative) {
    current_ = &file_.lines[next_++];
    ++state.lines_run;
    dialogue_keys_ = current_->text;
    dialogue_sent_ = 0;
    deadline_ms_ = now_ms() + timeout_ms_;
    return next_key(false);
  }
  ++extra_prompts_;  // the board answers the end of its mode with its prompt
  return '.';
}

int BatchRun::wait_ms() {
  int64_t left = deadline_ms_ - now_ms();
  return static_cast<int>(std::clamp<int64_t>(left, 0, kDialogueWakeMs));
}

void BatchRun::pass(const BatchLine& line) {
  BatchCase verdict;
  verdict.name = place(&line) + ": " + written(line);
  verdict.line = line.number;
  verdict.seconds = seconds_since_sender();
  suite_.cases.push_back(verdict);
}

void BatchRun::fail(const BatchLine* line, const std::string& what, bool quote) {
  if (line && line == current_ && current_failed_) return;  // one failure per line
  if (line == current_) current_failed_ = true;
  const std::string output = quote ? quoted_tail(output_.since_mark()) : "";
  std::string text = place(line) + ": " + what;
  if (quote) text += output.empty() ? "; the output was empty" : ", which ends:\n" + output;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  tell(text);
  failed_->push_back(line ? place(line) : file_.name + " (start)");
  BatchCase verdict;
  verdict.name = line ? place(line) + ": " + written(*line) : file_.name + " (start)";
  verdict.line = line ? line->number : 0;
  verdict.seconds = seconds_since_sender();
  verdict.failed = true;
  verdict.message = what;
  verdict.output = output;
  suite_.cases.push_back(verdict);
  if (!keep_going_) ended_ = true;
}

void BatchRun::end_run(const BatchLine* line, Answer answer) {
  if (answer == Answer::kLinkLost) {
    board_lost_ = true;
    fail(line, std::string("the link to ") + link_device_name() + " was lost");
  } else {
    stopped_ = true;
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
                          std::to_string(state.lines) + " lines run; vok ended before the run did.\n")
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
// symbols of the folder, symbols shown in the board's answers, the log of the command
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
  show_symbols_in_answers(true);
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
    BatchRun run(file, options.keep_going, output, suites->back());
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
    write_standard_error(("vok: the JUnit report " + options.junit_file +
                          " cannot be written: " + reason + "\n")
                             .c_str());
    if (status == kBatchHeld) status = kBatchFailed;
  }
  return status;
}

void reset_batch_run() { state = BatchRunState{}; }
