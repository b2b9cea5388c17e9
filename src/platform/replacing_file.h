// A file written whole or not at all: the bytes go to a temporary file beside it, which
// replaces the file only once it is complete on the disk, so a save that fails or is cut
// short leaves the old file as it was. Only a regular file (or a new one) is replaced:
// a device, a FIFO or a socket is written in place, as the shell's > writes it, and a
// write it refuses or takes short is a failure.
#pragma once

#include <cstddef>

class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Abandons a file that was begun and not committed: the temporary file goes.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file beside path (path and ".XXXXXX"), with the permissions
  // of the file it replaces, or those a new file would get; false when it cannot. A
  // symbolic link is followed as file_target follows it (not another user's link in a
  // shared sticky folder: kLinkNotFollowed): its target is what is replaced, and the
  // link stays. A file that is read-only (no write permission at all) or that this user
  // may not write is refused (EACCES) and left as it is. A target that is not a regular
  // file is opened for writing in place instead, never waiting (a FIFO without a reader
  // is ENXIO); a folder is EISDIR.
  bool begin(const char* path);
  // Writes all of data; false when it cannot (the file is then not committed).
  bool write(const char* data, size_t length);
  // Notes a failure found by the caller (an errno); the file is then not committed.
  void fail(int error);
  // Makes the file complete on the disk and renames it over path; false when any step
  // failed, the old file then staying.
  bool commit();
  // After a step that failed: the errno that says why (EISDIR: a folder is in the way of
  // the rename), or kLinkNotFollowed; file_error_text gives it in words.
  int error() const { return error_; }

 private:
  void abandon();
  bool begin_in_place();

  static constexpr size_t kNameSize = 4200;
  int fd_ = -1;
  bool in_place_ = false;  // a device, a FIFO or a socket: written where it stands
  bool failed_ = false;
  int error_ = 0;
  char path_[kNameSize] = "";
  char temporary_[kNameSize] = "";
};
