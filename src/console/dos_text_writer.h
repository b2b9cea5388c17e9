// Writes a DOS text file whole or not at all: every line end as CR LF, through a
// temporary file beside it that replaces the file only once it is complete on the disk
// (platform/replacing_file), so a save that fails or is cut short leaves the old file.
#pragma once

#include <cstddef>

#include "platform/replacing_file.h"

class DosTextWriter {
 public:
  // Creates the temporary file beside path; false when it cannot.
  bool begin(const char* path) { return file_.begin(path); }
  // Formats one or more lines (at most 511 characters) and writes each "\n" as CR LF;
  // false when the text does not fit or cannot be written (the file is then not
  // committed).
  bool write_line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Makes the file complete on the disk and renames it over path; false when any step
  // failed, the old file then staying.
  bool commit() { return file_.commit(); }
  // After a step that failed: the errno that says why (EISDIR: a folder is in the way of
  // the rename; EOVERFLOW: a line too long).
  int error() const { return file_.error(); }

 private:
  static constexpr size_t kLineSize = 512;
  ReplacingFile file_;
};
