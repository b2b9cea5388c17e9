#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"

std::FILE* open_regular_file(const char* path, uint64_t* size) {
  // A look first, so that a device is not opened at all (opening a serial port raises its
  // modem lines); then the open itself, which must not wait for a FIFO's writer, and a
  // second look at what was opened in case the name changed in between.
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    return nullptr;
  }
  *size = static_cast<uint64_t>(info.st_size);
  return file;
}

bool path_exists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}
