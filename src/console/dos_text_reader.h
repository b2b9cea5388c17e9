// Reads a DOS text file line by line: every CR is dropped wherever it stands and a
// Ctrl-Z ends the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class DosTextReader {
 public:
  DosTextReader() = default;
  ~DosTextReader() { close(); }
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;

  // Opens path for reading; false when it cannot be opened or read (a folder, say).
  bool open(const char* path);
  // As open, for a regular file only: a FIFO, a device or a folder fails at once, without
  // waiting. size() is then the file's size.
  bool open_regular(const char* path);
  uint64_t size() const { return size_; }
  // Bytes taken from the file so far, the dropped CRs and an ending Ctrl-Z included.
  uint64_t position() const { return taken_ + position_; }
  void close();
  // The next line into line (size bytes, at least 2), as fgets reads it: at most size - 1
  // characters, ending after the newline when it fits, always terminated; a longer line
  // comes in further pieces. False at the end of the file, when nothing was read.
  bool read_line(char* line, size_t size) { return read_line(line, size, nullptr); }
  // As read_line; *length (when given) is the number of characters read, so that NUL
  // bytes inside the piece are not mistaken for its end.
  bool read_line(char* line, size_t size, size_t* length);

 private:
  // Fills the buffer; false at the end of the file or on a read error.
  bool refill();
  // Takes the newly opened file_ in hand; false when it cannot be read.
  bool start();

  static constexpr size_t kBufferSize = 64 * 1024;
  std::FILE* file_ = nullptr;
  bool ended_ = false;   // end of file, a read error or a Ctrl-Z seen
  size_t position_ = 0;  // next byte in buffer_
  size_t filled_ = 0;    // bytes in buffer_
  uint64_t taken_ = 0;   // bytes of the file before buffer_
  uint64_t size_ = 0;    // known after open_regular
  char buffer_[kBufferSize];
};
