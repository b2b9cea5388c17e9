#include "batch/batch_file_run.h"

#include <algorithm>
#include <cstring>

#include "console/fault_messages.h"
#include "console/text_helpers.h"
#include "console/visible_text.h"
#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "symbolic/board_output.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/line_editor.h"
#include "batch/batch_expectation.h"
#include "terminal/download/download.h"
#include "terminal/download/download_ending.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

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


int64_t now_ms() { return seams().clock->now_ms(); }

bool stop_requested() { return break_pending != 0 || termination_requested(); }

bool link_gone() {
  return evm_port == nullptr || (evm_port->device_lost() && evm_port->receive_waiting() == 0);
}

uint64_t returns_sent() { return evm_port ? evm_port->returns_queued() : 0; }
uint64_t prompts_taken() { return evm_port ? evm_port->prompts_taken() : 0; }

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

}  // namespace

size_t BatchFileRun::prompts_come() const {
  return static_cast<size_t>(prompts_taken() - prompts_at_begin_);
}

double BatchFileRun::seconds_since_sender() const { return (now_ms() - sender_ms_) / 1000.0; }

void BatchFileRun::tell(const std::string& text) {
  output_.flush();  // the session so far stands before the message
  write_standard_error((text + "\n").c_str());
}

void BatchFileRun::run(std::vector<std::string>* failed) {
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
    ++*lines_run_;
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

void BatchFileRun::run_line(const BatchLine& line) {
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
void BatchFileRun::dispatch(const BatchLine& line) {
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

void BatchFileRun::download(const BatchLine& line) {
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
void BatchFileRun::send_native(const BatchLine& line) {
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
void BatchFileRun::expect(const BatchLine& line) {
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
void BatchFileRun::expect_not(const BatchLine& line) {
  deadline_ms_ = now_ms() + timeout_ms_;
  Answer answer = wait_for_quiet(answered_ ? 0 : kQuietMs);
  if (answer == Answer::kLinkLost || answer == Answer::kStopped) return end_run(&line, answer);
  if (!output_holds(output_.since_mark(), line.text, line.pattern)) return pass(line);
  std::string what = line.pattern ? "a line matching /" + line.text + "/" : "\"" + line.text + "\"";
  fail(&line, "did not expect " + what + " in " + output_name(), true);
}

// The board's output is shown meanwhile, and is part of the output that expectations
// after the wait look at. A program left running by the line before may stop meanwhile.
void BatchFileRun::pause(const BatchLine& line) {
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
void BatchFileRun::stop_program(const BatchLine& line) {
  program_running_ = false;
  begin(&line);
  link_send_char(evm_port, kAbortByte);
  if (evm_port) evm_port->flush_transmit();
  extra_prompts_ = 1;
  await_prompts(line, false);
}

// The end of a file: what still comes is shown, until the line goes quiet.
void BatchFileRun::finish_file() {
  deadline_ms_ = now_ms() + timeout_ms_;
  Answer answer = wait_for_quiet(answered_ ? 0 : kQuietMs);
  if (answer == Answer::kLinkLost || answer == Answer::kStopped) end_run(nullptr, answer);
}

void BatchFileRun::begin(const BatchLine* line, bool new_output) {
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

size_t BatchFileRun::prompts_wanted() const {
  return static_cast<size_t>(returns_sent() - returns_at_begin_) + extra_prompts_;
}

bool BatchFileRun::await_prompts(const BatchLine& line, bool run_command) {
  const size_t wanted = prompts_wanted();
  Answer answer = wait_for_prompts(run_command ? std::min<size_t>(wanted, 1) : wanted);
  if (answer == Answer::kAnswered && run_command && wanted > 1) {
    // The dispatcher's prompt, if the board was back at its command level in time.
    answer = wait_for_quiet(kRunEndSettleMs, wanted);
  }
  answered_ = answer == Answer::kAnswered;
  board_answered = answered_ ? 1 : 0;
  if (answer == Answer::kAnswered) return true;
  return !timed_out(line, answer, prompts_come() > 0 ? "not every prompt came from the board"
                                                     : "no prompt from the board");
}

bool BatchFileRun::await_quiet(const BatchLine& line) {
  Answer answer = wait_for_quiet(kQuietMs);
  answered_ = false;
  board_answered = 0;
  if (answer == Answer::kAnswered) return true;
  return !timed_out(line, answer, "the board did not go quiet");
}

// False and the failure noted for every answer but kAnswered.
bool BatchFileRun::timed_out(const BatchLine& line, Answer answer, const std::string& what) {
  if (answer == Answer::kAnswered) return false;
  if (answer != Answer::kTimedOut) {
    end_run(&line, answer);
    return true;
  }
  fail(&line, what + " within " + std::to_string(timeout_ms_) + " ms", true);
  return true;
}

BatchFileRun::Answer BatchFileRun::wait_for_prompts(size_t wanted) {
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

BatchFileRun::Answer BatchFileRun::wait_for_quiet(int quiet_ms, size_t enough_prompts) {
  for (;;) {
    if (stop_requested()) return Answer::kStopped;
    bool came = take_output();
    note_activity();
    if (prompts_come() >= enough_prompts) return Answer::kAnswered;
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
BatchFileRun::Answer BatchFileRun::wait_for_text(const BatchLine& line, bool* holds) {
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

bool BatchFileRun::take_output() {
  uint8_t received[kRunLength];
  size_t count = link_poll_chars(evm_port, received, sizeof received);
  if (count == 0) return false;
  // The board's bytes as they came, and the source lines as the screen has them.
  symbolic_display().show(received, count);
  return true;
}

void BatchFileRun::note_activity() {
  if (output_.bytes() == bytes_seen_) return;
  bytes_seen_ = output_.bytes();
  last_activity_ms_ = now_ms();
}

void BatchFileRun::check_faults(const BatchLine& line) {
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
bool BatchFileRun::excused(const std::string& message) const {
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
int BatchFileRun::next_key(bool prompt_seen) {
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
    ++*lines_run_;
    dialogue_keys_ = current_->text;
    dialogue_sent_ = 0;
    deadline_ms_ = now_ms() + timeout_ms_;
    return next_key(false);
  }
  ++extra_prompts_;  // the board answers the end of its mode with its prompt
  return '.';
}

int BatchFileRun::wait_ms() {
  int64_t left = deadline_ms_ - now_ms();
  return static_cast<int>(std::clamp<int64_t>(left, 0, kDialogueWakeMs));
}

void BatchFileRun::pass(const BatchLine& line) {
  BatchCase verdict;
  verdict.name = place(&line) + ": " + written(line);
  verdict.line = line.number;
  verdict.seconds = seconds_since_sender();
  suite_.cases.push_back(verdict);
}

void BatchFileRun::fail(const BatchLine* line, const std::string& what, bool quote) {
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

void BatchFileRun::end_run(const BatchLine* line, Answer answer) {
  if (answer == Answer::kLinkLost) {
    board_lost_ = true;
    fail(line, std::string("the link to ") + link_device_name() + " was lost");
  } else {
    stopped_ = true;
    fail(line, break_pending ? "stopped by Ctrl-C" : "stopped: vok was asked to end");
  }
  ended_ = true;
}

std::string BatchFileRun::place(const BatchLine* line) const {
  return line && line->number > 0 ? file_.name + ":" + std::to_string(line->number) : file_.name;
}

std::string BatchFileRun::output_name() const {
  if (!sender_) return "the output since the start";
  return "the output of line " + std::to_string(sender_->number);
}
