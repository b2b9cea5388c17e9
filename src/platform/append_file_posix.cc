#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/append_file.h"

bool AppendFile::open(const char* path, std::string* reason) {
  close();
  // O_NONBLOCK: a FIFO without a reader must not hold the open up; it is refused below.
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    *reason = errno == ENXIO ? "not a regular file" : std::strerror(errno);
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
