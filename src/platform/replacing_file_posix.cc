#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/replacing_file.h"

namespace {

bool write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// The new file gets the old one's permissions, or what a newly created file would get.
mode_t file_mode(const char* path) {
  struct stat old_file;
  if (::stat(path, &old_file) == 0) return old_file.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes the rename itself last through a power cut.
void sync_current_directory() {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReplacingFile::~ReplacingFile() { abandon(); }

void ReplacingFile::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_);
  fd_ = -1;
}

void ReplacingFile::fail(int error) {
  if (failed_) return;
  failed_ = true;
  error_ = error != 0 ? error : EIO;
}

bool ReplacingFile::begin(const char* path) {
  abandon();
  failed_ = false;
  error_ = 0;
  int n = std::snprintf(temporary_, sizeof temporary_, "%s.XXXXXX", path);
  if (n < 0 || static_cast<size_t>(n) >= sizeof temporary_) {
    fail(ENAMETOOLONG);
    return false;
  }
  std::snprintf(path_, sizeof path_, "%s", path);
  mode_t mode = file_mode(path);
  fd_ = ::mkstemp(temporary_);
  if (fd_ < 0) {
    fail(errno);
    return false;
  }
  ::fchmod(fd_, mode);  // mkstemp makes the file private; a failure only keeps it so
  return true;
}

bool ReplacingFile::write(const char* data, size_t length) {
  if (fd_ < 0 || failed_) return false;
  errno = 0;
  if (write_all(fd_, data, length)) return true;
  fail(errno);
  return false;
}

bool ReplacingFile::commit() {
  if (fd_ < 0) return false;
  if (!failed_ && ::fsync(fd_) != 0) fail(errno);
  if (::close(fd_) != 0) fail(errno);
  fd_ = -1;
  if (!failed_ && ::rename(temporary_, path_) != 0) fail(errno);
  if (failed_) {
    ::unlink(temporary_);
    return false;
  }
  sync_current_directory();
  return true;
}
