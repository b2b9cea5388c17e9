// A batch file: lines of symbolic mode and directives, read and checked whole before
// anything is sent, so that a fault in it ends the run before the board is touched.
#pragma once

#include <string>
#include <vector>

enum class BatchAction {
  kCommand,    // a symbolic-mode line, typed and dispatched
  kDownload,   // !download [FILE]
  kExpect,     // !expect TEXT, !expect /REGEX/
  kExpectNot,  // !expect-not TEXT, !expect-not /REGEX/
  kNative,     // !native TEXT
  kWait,       // !wait MS
  kTimeout,    // !timeout MS
};

struct BatchLine {
  int number = 0;  // in the file, from 1
  BatchAction action = BatchAction::kCommand;
  // The command line; the file of !download (empty: the load file); the text or the
  // pattern of an expectation; the bytes of !native, escapes undone.
  std::string text;
  bool pattern = false;  // an expectation's text is an ECMAScript regular expression
  int milliseconds = 0;  // !wait, !timeout
};

struct BatchFile {
  std::string name;  // as the messages name it: the path, or "stdin"
  std::vector<BatchLine> lines;
};

// A batch file may hold at most this many bytes.
constexpr size_t kLargestBatchFile = 16 * 1024 * 1024;
// !wait and !timeout take at most an hour.
constexpr int kLongestBatchWaitMs = 3600 * 1000;

// Reads path ("-": standard input) as a DOS text file (every CR dropped, Ctrl-Z ends
// it) and checks it. False with the message ("NAME:LINE: what is wrong", or
// "NAME: why it cannot be read") in *error.
bool read_batch_file(const std::string& path, BatchFile* file, std::string* error);

// Checks the bytes of a batch file called name, as DOS text, line by line. Blank lines
// and lines that begin with '#' are left out; blanks at both ends of a line do not
// count. A file with no line left to run is a fault.
bool parse_batch_text(const std::string& name, const std::string& bytes, BatchFile* file,
                      std::string* error);
