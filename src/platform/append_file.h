// A text file that output is added to the end of, written straight through to the
// system (nothing waits in a buffer of the program's): the session log.
#pragma once

#include <cstddef>
#include <string>

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens path for adding to its end, creating it (mode 0666 less the umask) when it is
  // missing. Only a regular file is taken: a FIFO or a device could hold the program up.
  // Links are followed as file_target follows them.
  // False with the reason ("Permission denied", "not a regular file") when it cannot be
  // opened.
  bool open(const char* path, std::string* reason);
  // Writes all of data; false with the reason when the system refuses (a full disk).
  bool write(const char* data, size_t length, std::string* reason);
  void close();
  bool is_open() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};
