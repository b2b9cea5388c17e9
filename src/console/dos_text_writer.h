// Writes a DOS text file whole or not at all: the lines go to a temporary file beside
// it (every line end as CR LF), which replaces the file only once it is complete on the
// disk, so a save that fails or is cut short leaves the old file as it was.
#pragma once

#include <cstddef>

class DosTextWriter {
 public:
  DosTextWriter() = default;
  // Abandons a file that was begun and not committed: the temporary file goes.
  ~DosTextWriter();
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;

  // Creates the temporary file beside path (path and ".XXXXXX"), with the permissions
  // of the file it replaces, or those a new file would get; false when it cannot.
  bool begin(const char* path);
  // Formats one or more lines (at most 511 characters) and writes each "\n" as CR LF;
  // false when the text does not fit or cannot be written (the file is then not
  // committed).
  bool write_line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Makes the file complete on the disk and renames it over path; false when any step
  // failed, the old file then staying.
  bool commit();
  // After a step that failed: the errno that says why (EISDIR: a folder is in the way of
  // the rename; EOVERFLOW: a line too long).
  int error() const { return error_; }

 private:
  void abandon();
  // Notes a failure and why (errno when it says nothing, EIO); returns false.
  bool fail(int error);

  static constexpr size_t kNameSize = 300;
  static constexpr size_t kLineSize = 512;
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
  char path_[kNameSize] = "";
  char temporary_[kNameSize] = "";
};
