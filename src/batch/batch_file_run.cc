#include "batch/batch_file_run.h"

#include <algorithm>
#include <cstring>

#include "batch/batch_expectation.h"
#include "console/fault_messages.h"
#include "console/text_helpers.h"
#include "console/visible_text.h"
#include "platform/break_signal.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/line_editor.h"
#include "terminal/download/download.h"
#include "terminal/download/download_ending.h"
#include "terminal/link/board_run.h"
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
// At the start the board has answered the line ends of the link's opening and of the
// run once it has sent a prompt for each. A board that sent more prompts than that has
// spoken unasked (just reset): its prompts have all come once the line has been quiet
// this long.
constexpr int kStartSettleMs = 30;

// g, p and t end with the reason and the register line, then the prompt; the line end
// the dispatcher sends after them may be dropped by the running board.
bool runs_the_program(const BatchLine& line) {
  std::string word = line.text.substr(0, line.text.find_first_of(" \t"));
  return word.size() == 1 && std::strchr("gGpPtT", word[0]) != nullptr;
}

}  // namespace

BatchFileRun::BatchFileRun(const BatchFile& file, bool keep_going, BatchOutput& output,
                           BatchSuite& suite, int* lines_run)
    : file_(file),
      output_(output),
      suite_(suite),
      wait_(output),
      verdicts_(file, keep_going, output, suite),
      dialogue_(wait_, [this] { return take_native(); }),
      lines_run_(lines_run) {}

double BatchFileRun::seconds_since_sender() const { return (batch_now_ms() - sender_ms_) / 1000.0; }

void BatchFileRun::run(std::vector<std::string>* failed) {
  verdicts_.start(failed);
  const int64_t started = batch_now_ms();
  // A !timeout at the top of the file bounds the wait for the first prompt too.
  for (const BatchLine& line : file_.lines) {
    if (line.action != BatchAction::kTimeout) break;
    wait_.set_timeout_ms(line.milliseconds);
  }
  link_send_line_end();  // as symbolic mode begins: the monitor answers with its prompt
  begin(nullptr);
  Answer answer = wait_.for_every_line_end();
  if (answer == Answer::kAnswered && wait_.prompts_unasked()) {
    answer = wait_.for_quiet(kStartSettleMs);
  }
  if (answer == Answer::kTimedOut) {
    fail(nullptr, "no prompt from the board on " + visible_text(link_device_name()) + " within " +
                      std::to_string(wait_.timeout_ms()) + " ms");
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
    verdicts_.set_current(&line);
    run_line(line);
  }
  if (!ended_) finish_file();
  verdicts_.close_file();
  suite_.seconds = (batch_now_ms() - started) / 1000.0;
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
      wait_.set_timeout_ms(line.milliseconds);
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
  dialogue_.start();
  set_dialogue_keys(&dialogue_);
  dispatch_command_line();
  set_dialogue_keys(nullptr);
  start_new_line();
  if (dialogue_.timed_out()) {
    fail(verdicts_.current(),
         "no answer from the board within " + std::to_string(wait_.timeout_ms()) +
             " ms in the dialogue",
         true);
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

const BatchLine* BatchFileRun::take_native() {
  if (next_ >= file_.lines.size() || file_.lines[next_].action != BatchAction::kNative) {
    return nullptr;
  }
  const BatchLine* native = &file_.lines[next_++];
  ++*lines_run_;
  verdicts_.set_current(native);
  return native;
}

void BatchFileRun::download(const BatchLine& line) {
  const bool stopped_program = program_running_;
  if (program_running_) stop_program(line);
  if (ended_) return;
  char saved[sizeof load_file_name];
  copy_text(saved, load_file_name, sizeof saved);
  if (!line.text.empty()) copy_text(load_file_name, line.text.c_str(), sizeof load_file_name);
  begin(&line, !stopped_program);
  DownloadEnding ending = download_srecords(wait_.timeout_ms());
  copy_text(load_file_name, saved, sizeof load_file_name);
  if (ending == DownloadEnding::kBreak || ending == DownloadEnding::kProgramEnding) {
    end_run(&line, Answer::kStopped);
    return;
  }
  // As after CNTL_T: the EVM gets CR LF, and its prompt ends the line's output. The
  // download's own prompts have come with its echo.
  wait_.count_prompts_from_here();
  link_send_line_end();
  wait_.restart_deadline();
  if (const char* failure = download_failure(ending)) {
    std::string what = failure;
    if (!download_refusal().empty()) what += ": it answered \"" + download_refusal() + "\"";
    if (ending == DownloadEnding::kNoPrompt) {
      what += " within " + std::to_string(wait_.timeout_ms()) + " ms";
    }
    fail(&line, what, true);
  }
  if (await_prompts(line, false)) check_faults(line);
}

// The bytes go to the board as they stand; vok acts on none of them. A text that ends
// no line of the monitor's (no CR) is answered by no prompt: then quiet is awaited.
void BatchFileRun::send_native(const BatchLine& line) {
  begin(&line);
  const bool aborts = program_running_ && line.text.find_first_not_of("\r\n") != std::string::npos;
  if (aborts) {
    wait_.want_extra_prompt();  // the byte that stops the program is answered by the prompt
    program_running_ = false;
  }
  for (char c : line.text) link_send_char(evm_port, static_cast<unsigned char>(c));
  if (evm_port) evm_port->flush_transmit();
  if (wait_.prompts_wanted() == 0 ? await_quiet(line) : await_prompts(line, false)) {
    check_faults(line);
  }
}

// Waits, within the time-out, until the output of the line before holds the text.
void BatchFileRun::expect(const BatchLine& line) {
  wait_.restart_deadline();
  bool holds = false;
  Answer answer = wait_.for_text(line.text, line.pattern, &holds);
  if (answer == Answer::kLinkLost || answer == Answer::kStopped) {
    if (!holds) return end_run(&line, answer);
  }
  if (holds) return pass(line);
  std::string what = line.pattern ? "a line matching /" + line.text + "/" : "\"" + line.text + "\"";
  fail(&line,
       "expected " + what + " in " + output_name() + " within " +
           std::to_string(wait_.timeout_ms()) + " ms",
       true);
}

// Once the board has answered every line end of the line, it is at its command level
// and sends nothing more: what has come is all. Otherwise (after a !wait, a !native
// without CR) nothing tells that what is not wanted will not come later: the line must
// go quiet.
void BatchFileRun::expect_not(const BatchLine& line) {
  wait_.restart_deadline();
  Answer answer = wait_.for_quiet(answered_ ? 0 : kQuietMs);
  if (answer == Answer::kLinkLost || answer == Answer::kStopped) return end_run(&line, answer);
  if (!output_.holds(line.text, line.pattern)) return pass(line);
  std::string what = line.pattern ? "a line matching /" + line.text + "/" : "\"" + line.text + "\"";
  fail(&line, "did not expect " + what + " in " + output_name(), true);
}

// The board's output is shown meanwhile, and is part of the output that expectations
// after the wait look at. A program left running by the line before may stop meanwhile.
void BatchFileRun::pause(const BatchLine& line) {
  Answer answer = wait_.for_time(line.milliseconds);
  if (answer != Answer::kAnswered) return end_run(&line, answer);
  if (!program_running_ || !sender_) return;
  if (wait_.prompts_come() > 0) program_running_ = false;  // it stopped: its prompt has come
  check_faults(*sender_);
}

// The board takes the next line only once the program has stopped: one byte aborts it,
// and the reason, the register line and the prompt answer.
void BatchFileRun::stop_program(const BatchLine& line) {
  program_running_ = false;
  begin(&line);
  link_send_char(evm_port, kAbortByte);
  if (evm_port) evm_port->flush_transmit();
  wait_.want_extra_prompt();
  await_prompts(line, false);
}

// The end of a file: what still comes is shown, until the line goes quiet.
void BatchFileRun::finish_file() {
  wait_.restart_deadline();
  Answer answer = wait_.for_quiet(answered_ ? 0 : kQuietMs);
  if (answer == Answer::kLinkLost || answer == Answer::kStopped) end_run(nullptr, answer);
}

// The texts of the !expect and !expect-not lines right after the line that runs: they
// look at its output.
std::vector<BatchOutput::Wanted> BatchFileRun::expectations_after() const {
  std::vector<BatchOutput::Wanted> wanted;
  for (size_t i = next_; i < file_.lines.size(); ++i) {
    const BatchLine& after = file_.lines[i];
    if (after.action != BatchAction::kExpect && after.action != BatchAction::kExpectNot) break;
    wanted.push_back({after.text, after.pattern});
  }
  return wanted;
}

void BatchFileRun::begin(const BatchLine* line, bool new_output) {
  if (new_output) {
    output_.mark();
    output_.watch(expectations_after());
    take_fault_messages();  // what came before belongs to no line of this one
  }
  sender_ = line;
  sender_ms_ = batch_now_ms();
  wait_.begin();
}

bool BatchFileRun::await_prompts(const BatchLine& line, bool run_command) {
  const size_t wanted = wait_.prompts_wanted();
  Answer answer = wait_.for_prompts(run_command ? std::min<size_t>(wanted, 1) : wanted);
  if (answer == Answer::kAnswered && run_command && wanted > 1) {
    // The dispatcher's prompt, if the board was back at its command level in time.
    answer = wait_.for_quiet(kRunEndSettleMs, wanted);
  }
  answered_ = answer == Answer::kAnswered;
  board_answered = answered_ ? 1 : 0;
  if (answer == Answer::kAnswered) return true;
  return !timed_out(line, answer,
                    wait_.prompts_come() > 0 ? "not every prompt came from the board"
                                             : "no prompt from the board");
}

bool BatchFileRun::await_quiet(const BatchLine& line) {
  Answer answer = wait_.for_quiet(kQuietMs);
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
  fail(&line, what + " within " + std::to_string(wait_.timeout_ms()) + " ms", true);
  return true;
}

void BatchFileRun::check_faults(const BatchLine& line) {
  if (verdicts_.check_faults(line, next_, seconds_since_sender())) ended_ = true;
}

void BatchFileRun::pass(const BatchLine& line) { verdicts_.pass(line, seconds_since_sender()); }

void BatchFileRun::fail(const BatchLine* line, const std::string& what, bool quote) {
  if (verdicts_.fail(line, what, quote, seconds_since_sender())) ended_ = true;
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

std::string BatchFileRun::output_name() const {
  if (!sender_) return "the output since the start";
  return "the output of line " + std::to_string(sender_->number);
}
