// Waiting for the board's answer in a batch run: the prompts a line's line ends ask for,
// a quiet line, an expectation's text; every wait ends at the line's deadline, on a lost
// link or on a request to stop. What comes meanwhile is shown and kept in the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/batch_output.h"

class BatchBoardWait {
 public:
  enum class Answer { kAnswered, kTimedOut, kLinkLost, kStopped };
  static constexpr int kDefaultTimeoutMs = 5000;

  explicit BatchBoardWait(BatchOutput& output) : output_(output) {}

  // A line that sends begins: its prompts, its time and its deadline start from here.
  void begin();
  // Counts the prompts from here on, the line ends sent before excluded (the download's
  // own prompts have come with its echo).
  void count_prompts_from_here();
  // One more prompt is due than the line ends sent ask for (a dialogue's '.', the byte
  // that stops a running program).
  void want_extra_prompt() { ++extra_prompts_; }

  size_t prompts_wanted() const;
  size_t prompts_come() const;

  // Until wanted prompts have come since begin.
  Answer for_prompts(size_t wanted);
  // Until the board has answered every line end the link has sent since it was opened.
  Answer for_every_line_end();
  // More prompts have come than line ends were sent: the board spoke unasked (just reset).
  bool prompts_unasked() const;
  // Until the line has been quiet for quiet_ms, or enough prompts have come.
  Answer for_quiet(int quiet_ms, size_t enough_prompts = SIZE_MAX);
  // Until the output since the mark holds text (a pattern when pattern is set).
  Answer for_text(const std::string& text, bool pattern, bool* holds);
  // Until the time has passed, showing what comes; kAnswered then.
  Answer for_time(int milliseconds);

  // Shows what the EVM sent; true when anything came.
  bool take_output();

  // The time-out of the lines to come (!timeout), and the deadline of the one waited on.
  void set_timeout_ms(int milliseconds) { timeout_ms_ = milliseconds; }
  int timeout_ms() const { return timeout_ms_; }
  void restart_deadline();
  int64_t deadline_ms() const { return deadline_ms_; }
  bool past_deadline() const;

 private:
  void note_activity();

  BatchOutput& output_;
  int timeout_ms_ = kDefaultTimeoutMs;
  int64_t deadline_ms_ = 0;
  int64_t last_activity_ms_ = 0;
  uint64_t prompts_at_begin_ = 0;
  uint64_t returns_at_begin_ = 0;
  size_t extra_prompts_ = 0;
  size_t bytes_seen_ = 0;
};

// The board's line: Ctrl-C or a signal asked vok to stop, or the link is gone (nothing
// more can come).
bool batch_stop_requested();
bool batch_link_gone();
int64_t batch_now_ms();
