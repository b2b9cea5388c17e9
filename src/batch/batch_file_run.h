// The run of one batch file on the open link: each line typed or each directive done in
// turn, a line done once the board has answered it (one prompt for each CR it was
// sent), the expectations waiting for their text, the error messages of a line failing
// it. Waiting on the board is BatchBoardWait's, the verdicts BatchVerdicts', the keys of
// the monitor's dialogues BatchDialogueKeys'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_board_wait.h"
#include "batch/batch_dialogue_keys.h"
#include "batch/batch_file.h"
#include "batch/batch_output.h"
#include "batch/batch_report.h"
#include "batch/batch_verdicts.h"

class BatchFileRun {
 public:
  // lines_run counts the lines run, for the summary of the whole run.
  BatchFileRun(const BatchFile& file, bool keep_going, BatchOutput& output, BatchSuite& suite,
               int* lines_run);

  // Runs the file from a fresh prompt; the places of its failures go to *failed.
  void run(std::vector<std::string>* failed);
  bool board_lost() const { return board_lost_; }
  bool stopped() const { return stopped_; }

 private:
  using Answer = BatchBoardWait::Answer;

  void run_line(const BatchLine& line);
  void dispatch(const BatchLine& line);
  void download(const BatchLine& line);
  void send_native(const BatchLine& line);
  void expect(const BatchLine& line);
  void expect_not(const BatchLine& line);
  void pause(const BatchLine& line);
  void stop_program(const BatchLine& line);
  void finish_file();
  // The !native line that follows, taken as the dialogue's keys; null when none does.
  const BatchLine* take_native();

  // A line that sends begins (null: the start): its output, its time and its prompts
  // start from here.
  void begin(const BatchLine* line, bool new_output = true);
  // Waits until the board has answered every line end sent since begin (and extra
  // prompts more); a failure is noted for line.
  bool await_prompts(const BatchLine& line, bool run_command);
  bool await_quiet(const BatchLine& line);
  bool timed_out(const BatchLine& line, Answer answer, const std::string& what);
  void check_faults(const BatchLine& line);
  std::vector<BatchOutput::Wanted> expectations_after() const;

  void pass(const BatchLine& line);
  void fail(const BatchLine* line, const std::string& what, bool quote = false);
  void end_run(const BatchLine* line, Answer answer);
  std::string output_name() const;
  double seconds_since_sender() const;

  const BatchFile& file_;
  BatchOutput& output_;
  BatchSuite& suite_;
  BatchBoardWait wait_;
  BatchVerdicts verdicts_;
  BatchDialogueKeys dialogue_;
  int* lines_run_;
  size_t next_ = 0;  // the next line of the file
  bool ended_ = false;
  bool board_lost_ = false;
  bool stopped_ = false;

  // The latest line that sent something, whose output the expectations look at.
  const BatchLine* sender_ = nullptr;
  int64_t sender_ms_ = 0;
  bool program_running_ = false;  // a line before a !wait left a program running
  bool answered_ = false;         // the board has answered every line end sent
};
