#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_target.h"
#include "platform/replacing_file.h"

namespace {

// A FIFO or a device written in place may take its bytes slowly; one that takes none
// for this long fails the write (ETIMEDOUT) rather than hold the program up.
constexpr int kStalledWriteMs = 5000;

bool write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {fd, POLLOUT, 0};
      int ready = ::poll(&p, 1, kStalledWriteMs);
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
      errno = ready == 0 ? ETIMEDOUT : errno;
      return false;
    }
    if (n == 0) errno = EIO;  // a short write that says nothing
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
void sync_folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A file the user has made read-only, or may not write, is left as it is: renaming over
// it would replace it anyway. 0, or EACCES.
int refuses_writing(const std::string& path) {
  struct stat file;
  if (::stat(path.c_str(), &file) != 0) return 0;  // a new file
  if ((file.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return EACCES;
  return 0;
}

}  // namespace

ReplacingFile::~ReplacingFile() { abandon(); }

void ReplacingFile::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (!in_place_) ::unlink(temporary_);
  fd_ = -1;
  in_place_ = false;
}

// What is not a regular file is never replaced: a device stays the device, a FIFO the
// FIFO. It is opened as it is, without waiting and without becoming the controlling
// terminal.
bool ReplacingFile::begin_in_place() {
  fd_ = ::open(path_, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    fail(errno);
    return false;
  }
  struct stat opened;
  if (::fstat(fd_, &opened) != 0 || S_ISREG(opened.st_mode)) {
    fail(EAGAIN);  // the name changed meanwhile: nothing is written
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  in_place_ = true;
  return true;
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
  std::string target;
  int refused = file_target(path, &target);
  struct stat entry;
  bool exists = refused == 0 && ::lstat(target.c_str(), &entry) == 0;
  if (exists && S_ISDIR(entry.st_mode)) refused = EISDIR;
  if (refused == 0 && target.size() >= sizeof path_) refused = ENAMETOOLONG;
  if (refused == 0 && exists && !S_ISREG(entry.st_mode)) {
    std::snprintf(path_, sizeof path_, "%s", target.c_str());
    return begin_in_place();
  }
  if (refused == 0) refused = refuses_writing(target);
  if (refused != 0) {
    fail(refused);
    return false;
  }
  // The temporary file goes beside the target, so that the rename stays in its folder.
  int n = std::snprintf(temporary_, sizeof temporary_, "%s.XXXXXX", target.c_str());
  if (n < 0 || static_cast<size_t>(n) >= sizeof temporary_) {
    fail(ENAMETOOLONG);
    return false;
  }
  std::snprintf(path_, sizeof path_, "%s", target.c_str());
  mode_t mode = file_mode(path_);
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
  if (in_place_) {
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    in_place_ = false;
    return !failed_;
  }
  if (!failed_ && ::fsync(fd_) != 0) fail(errno);
  if (::close(fd_) != 0) fail(errno);
  fd_ = -1;
  if (!failed_ && ::rename(temporary_, path_) != 0) fail(errno);
  if (failed_) {
    ::unlink(temporary_);
    return false;
  }
  sync_folder_of(path_);
  return true;
}
