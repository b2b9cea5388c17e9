#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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
void sync_folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The file that path stands for: a symbolic link is followed to its target (which may
// not exist yet), so the link stays and the target gets the new contents. 0 and *target,
// or the errno why not (ELOOP: too many links).
int link_target(const char* path, std::string* target) {
  constexpr int kMostLinks = 40;
  std::string at = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat entry;
    if (::lstat(at.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
      *target = at;
      return 0;
    }
    char text[4096];
    ssize_t n = ::readlink(at.c_str(), text, sizeof text - 1);
    if (n < 0) return errno;
    text[n] = '\0';
    size_t slash = at.rfind('/');
    if (text[0] == '/' || slash == std::string::npos) {
      at = text;
    } else {
      at = at.substr(0, slash + 1) + text;
    }
  }
  return ELOOP;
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
  std::string target;
  int refused = link_target(path, &target);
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
