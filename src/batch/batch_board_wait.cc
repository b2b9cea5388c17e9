#include "batch/batch_board_wait.h"

#include <algorithm>

#include "batch/batch_expectation.h"
#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "symbolic/board_output.h"
#include "terminal/link/program_state.h"
#include "terminal/link/received_bytes.h"
#include "terminal/link/serial_link.h"

namespace {

// A wait for an !expect's text looks again at least this often while output streams in.
constexpr int kExpectLookMs = 50;
// How many received bytes one look takes at most.
constexpr size_t kRunLength = 256;

uint64_t returns_sent() { return evm_port ? evm_port->returns_queued() : 0; }
uint64_t prompts_taken() { return evm_port ? evm_port->prompts_taken() : 0; }

}  // namespace

int64_t batch_now_ms() { return seams().clock->now_ms(); }

bool batch_stop_requested() { return break_pending != 0 || termination_requested(); }

bool batch_link_gone() {
  return evm_port == nullptr || (evm_port->device_lost() && evm_port->receive_waiting() == 0);
}

void BatchBoardWait::begin() {
  restart_deadline();
  last_activity_ms_ = batch_now_ms();
  count_prompts_from_here();
  bytes_seen_ = output_.bytes();
}

void BatchBoardWait::count_prompts_from_here() {
  prompts_at_begin_ = prompts_taken();
  returns_at_begin_ = returns_sent();
  extra_prompts_ = 0;
}

void BatchBoardWait::restart_deadline() { deadline_ms_ = batch_now_ms() + timeout_ms_; }

bool BatchBoardWait::past_deadline() const { return batch_now_ms() >= deadline_ms_; }

size_t BatchBoardWait::prompts_wanted() const {
  return static_cast<size_t>(returns_sent() - returns_at_begin_) + extra_prompts_;
}

size_t BatchBoardWait::prompts_come() const {
  return static_cast<size_t>(prompts_taken() - prompts_at_begin_);
}

BatchBoardWait::Answer BatchBoardWait::for_prompts(size_t wanted) {
  for (;;) {
    if (batch_stop_requested()) return Answer::kStopped;
    bool came = take_output();
    note_activity();
    if (prompts_come() >= wanted) return Answer::kAnswered;
    int64_t now = batch_now_ms();
    if (now >= deadline_ms_) return Answer::kTimedOut;
    if (came) continue;
    if (batch_link_gone()) return Answer::kLinkLost;
    wait_for_activity(evm_port, static_cast<int>(deadline_ms_ - now));
  }
}

BatchBoardWait::Answer BatchBoardWait::for_every_line_end() {
  // Every CR has its prompt once as many prompts have been taken as CRs were sent.
  const uint64_t sent = returns_sent();
  return for_prompts(sent > prompts_at_begin_ ? static_cast<size_t>(sent - prompts_at_begin_) : 0);
}

bool BatchBoardWait::prompts_unasked() const { return prompts_taken() > returns_sent(); }

BatchBoardWait::Answer BatchBoardWait::for_quiet(int quiet_ms, size_t enough_prompts) {
  for (;;) {
    if (batch_stop_requested()) return Answer::kStopped;
    bool came = take_output();
    note_activity();
    if (prompts_come() >= enough_prompts) return Answer::kAnswered;
    int64_t now = batch_now_ms();
    if (now >= deadline_ms_) return Answer::kTimedOut;
    if (came) continue;
    if (batch_link_gone()) return Answer::kLinkLost;
    int64_t quiet_at = last_activity_ms_ + quiet_ms;
    if (now >= quiet_at) return Answer::kAnswered;
    wait_for_activity(evm_port, static_cast<int>(std::min(quiet_at, deadline_ms_) - now));
  }
}

// Looks each time output has come and the line has nothing more waiting, and at least
// every kExpectLookMs while it streams in; each look is linear in the output.
BatchBoardWait::Answer BatchBoardWait::for_text(const std::string& text, bool pattern,
                                                bool* holds) {
  *holds = output_.holds(text, pattern);
  int64_t looked = batch_now_ms();
  size_t looked_at = output_.bytes();
  while (!*holds) {
    if (batch_stop_requested()) return Answer::kStopped;
    bool came = take_output();
    int64_t now = batch_now_ms();
    if (output_.bytes() != looked_at && (!came || now - looked >= kExpectLookMs)) {
      output_.flush();
      *holds = output_.holds(text, pattern);
      looked = batch_now_ms();
      looked_at = output_.bytes();
      continue;
    }
    if (now >= deadline_ms_) return Answer::kTimedOut;
    if (came) continue;
    if (batch_link_gone()) return Answer::kLinkLost;
    wait_for_activity(evm_port, static_cast<int>(deadline_ms_ - now));
  }
  return Answer::kAnswered;
}

BatchBoardWait::Answer BatchBoardWait::for_time(int milliseconds) {
  int64_t until = batch_now_ms() + milliseconds;
  for (;;) {
    if (batch_stop_requested()) return Answer::kStopped;
    if (take_output()) continue;
    if (batch_link_gone()) return Answer::kLinkLost;
    int64_t left = until - batch_now_ms();
    if (left <= 0) return Answer::kAnswered;
    wait_for_activity(evm_port, static_cast<int>(left));
  }
}

bool BatchBoardWait::take_output() {
  uint8_t received[kRunLength];
  size_t count = link_poll_chars(evm_port, received, sizeof received);
  if (count == 0) {
    // Text held back to see whether a symbol goes beside it is written once it is due.
    write_due_text(symbolic_display());
    return false;
  }
  // The board's bytes as they came, and the source lines as the screen has them.
  symbolic_display().show(received, count);
  return true;
}

void BatchBoardWait::note_activity() {
  if (output_.bytes() == bytes_seen_) return;
  bytes_seen_ = output_.bytes();
  last_activity_ms_ = batch_now_ms();
}
