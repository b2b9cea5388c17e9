// A program run with no terminal at all: in a session of its own, standard input from a
// file (or /dev/null), standard output and standard error into files of its own. For
// vok --batch, which must work so in a CI job.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"

struct DetachedOptions {
  std::string program = VOK_BINARY;
  std::vector<std::string> arguments;              // after the program name
  std::map<std::string, std::string> environment;  // added to (or replacing) the test's
  std::string working_directory;                   // empty: the test's
  std::string input;                               // standard input's file; empty: /dev/null
};

class DetachedProcess {
 public:
  explicit DetachedProcess(DetachedOptions options);
  ~DetachedProcess();  // a program still running is killed
  DetachedProcess(const DetachedProcess&) = delete;
  DetachedProcess& operator=(const DetachedProcess&) = delete;

  // Waits for the program to end: its exit status, 128+signal, or -1 on time-out.
  int wait_exit(int timeout_ms = 30000);
  // Waits until standard output holds text; false after timeout_ms.
  bool wait_for_output(const std::string& text, int timeout_ms = 10000);
  // What the program wrote so far.
  std::string out() const { return files_.read("out"); }
  std::string err() const { return files_.read("err"); }
  pid_t pid() const { return pid_; }
  // After wait_exit: the most memory the program had in use at once.
  long largest_rss_kb() const { return largest_rss_kb_; }

 private:
  TempFolder files_;
  pid_t pid_ = -1;
  int status_ = -1;
  long largest_rss_kb_ = 0;
};

// The milliseconds of a monotonic clock, for timing what a test runs.
int64_t monotonic_ms();
