#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/append_file.h"
#include "platform/file_target.h"

bool AppendFile::open(const char* path, std::string* reason) {
  close();
  std::string target;
  int refused = file_target(path, &target);
  if (refused != 0) {
    *reason = file_error_text(refused);
    return false;
  }
  // O_NONBLOCK: a FIFO without a reader must not hold the open up; it is refused below.
  // O_NOFOLLOW: a link put in place of the target meanwhile is not followed.
  int fd =
      ::open(target.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    *reason = errno == ENXIO   ? "not a regular file"
              : errno == ELOOP ? "a link"
                               : std::strerror(errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *reason = "not a regular file";
    ::close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  descriptor_ = fd;
  return true;
}

bool AppendFile::write(const char* data, size_t length, std::string* reason) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(descriptor_, data + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      *reason = n < 0 ? std::strerror(errno) : "nothing was written";
      return false;
    }
  }
  return true;
}

void AppendFile::close() {
  if (descriptor_ < 0) return;
  ::close(descriptor_);
  descriptor_ = -1;
}
