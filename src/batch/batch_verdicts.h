// The verdicts of one batch file: each line's pass or failure in the file's suite of the
// report, a failure also on standard error after the session so far, and the error
// messages of a line (vok's own, the board's ILLEGAL lines) that fail it unless an
// expectation right after it names them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/batch_file.h"
#include "batch/batch_output.h"
#include "batch/batch_report.h"

class BatchVerdicts {
 public:
  BatchVerdicts(const BatchFile& file, bool keep_going, BatchOutput& output, BatchSuite& suite)
      : file_(file), keep_going_(keep_going), output_(output), suite_(suite) {}

  // The places of the failures to come go to *failed.
  void start(std::vector<std::string>* failed) { failed_ = failed; }
  // The line that runs now (a dialogue's !native too): it fails once at most.
  void set_current(const BatchLine* line);
  const BatchLine* current() const { return current_; }

  // seconds: since the line that sent last began.
  void pass(const BatchLine& line, double seconds);
  // line null: the start of the file. quote: the output's last lines are quoted. True
  // when the failure ends the run (no --keep-going).
  bool fail(const BatchLine* line, const std::string& what, bool quote, double seconds);
  // The error messages since the line began; next: the index of the line after it. True
  // when a failure ends the run.
  bool check_faults(const BatchLine& line, size_t next, double seconds);
  // A file with no verdict of its own gets one case for the whole file.
  void close_file();

  // "file:line", or the file's name for the start.
  std::string place(const BatchLine* line) const;
  // Writes text on standard error, after the session so far.
  void tell(const std::string& text);

 private:
  bool excused(const std::string& message, size_t next) const;

  const BatchFile& file_;
  const bool keep_going_;
  BatchOutput& output_;
  BatchSuite& suite_;
  std::vector<std::string>* failed_ = nullptr;
  const BatchLine* current_ = nullptr;
  bool current_failed_ = false;
};
