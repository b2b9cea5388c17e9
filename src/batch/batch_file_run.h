// The run of one batch file on the open link: each line typed or each directive done in
// turn, a line done once the board has answered it (one prompt for each CR it was
// sent), the expectations waiting for their text, the error messages of a line failing
// it; each verdict goes to the file's suite of the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "symbolic/monitor_dialogue.h"
#include "batch/batch_file.h"
#include "batch/batch_output.h"
#include "batch/batch_report.h"

class BatchFileRun : public DialogueKeys {
 public:
  // lines_run counts the lines run, for the summary of the whole run.
  BatchFileRun(const BatchFile& file, bool keep_going, BatchOutput& output, BatchSuite& suite,
               int* lines_run)
      : file_(file), keep_going_(keep_going), output_(output), suite_(suite),
        lines_run_(lines_run) {}

  // Runs the file from a fresh prompt; the places of its failures go to *failed.
  void run(std::vector<std::string>* failed);
  bool board_lost() const { return board_lost_; }
  bool stopped() const { return stopped_; }

  int next_key(bool prompt_seen) override;
  int wait_ms() override;

 private:
  enum class Answer { kAnswered, kTimedOut, kLinkLost, kStopped };
  static constexpr int kDefaultTimeoutMs = 5000;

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
  // Until the line has been quiet for quiet_ms, or enough prompts have come.
  Answer wait_for_quiet(int quiet_ms, size_t enough_prompts = SIZE_MAX);
  Answer wait_for_text(const BatchLine& line, bool* holds);
  size_t prompts_wanted() const;
  size_t prompts_come() const;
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
  double seconds_since_sender() const;
  // Writes text on standard error, after the session so far.
  void tell(const std::string& text);

  const BatchFile& file_;
  const bool keep_going_;
  BatchOutput& output_;
  BatchSuite& suite_;
  int* lines_run_;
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
