// The verdicts of a batch run as a JUnit XML report, as CI systems read test results:
// one test suite per batch file, one test case per expectation and per line that showed
// an error message.
#pragma once

#include <string>
#include <vector>

struct BatchCase {
  std::string name;    // "FILE:LINE: what was checked"
  int line = 0;        // the line of the file the verdict is for
  double seconds = 0;  // from the line that made the output to the verdict
  bool failed = false;
  std::string message;  // why it failed
  std::string output;   // what the output held, quoted with the failure
};

struct BatchSuite {
  std::string file;  // as the messages name it
  double seconds = 0;
  std::vector<BatchCase> cases;
};

// The report's XML text.
std::string junit_report(const std::vector<BatchSuite>& suites);

// Writes the report to path, replacing the file only once it is complete; false with
// the reason.
bool write_junit_report(const std::string& path, const std::vector<BatchSuite>& suites,
                        std::string* reason);
