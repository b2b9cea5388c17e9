#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/process_name.h"

std::string process_command_name(pid_t pid) {
  if (pid <= 0) return "";
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/comm", static_cast<long>(pid));
  // /proc's files never block; O_NONBLOCK keeps it so whatever stands there.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return "";
  char name[64];
  ssize_t n = read(fd, name, sizeof name);
  close(fd);
  if (n <= 0) return "";
  std::string text(name, static_cast<size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  return text;
}
