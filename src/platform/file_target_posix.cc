#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_target.h"

namespace {

constexpr int kMostLinks = 40;

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule: a link in a sticky folder that others may write is followed only
// when it is the user's own or the folder owner's.
bool may_follow(const std::string& at, const struct stat& link) {
  struct stat folder;
  if (::stat(folder_of(at).c_str(), &folder) != 0) return false;
  bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace

int file_target(const char* path, std::string* target) {
  std::string at = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat entry;
    if (::lstat(at.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
      *target = at;
      return 0;
    }
    if (!may_follow(at, entry)) return kLinkNotFollowed;
    char text[4096];
    ssize_t n = ::readlink(at.c_str(), text, sizeof text - 1);
    if (n < 0) return errno;
    text[n] = '\0';
    size_t slash = at.rfind('/');
    at = text[0] == '/' || slash == std::string::npos ? std::string(text)
                                                      : at.substr(0, slash + 1) + text;
  }
  return ELOOP;
}

const char* file_error_text(int error) {
  if (error == kLinkNotFollowed) return "another user's link";
  if (error == ENXIO) return "no reader: a FIFO or a device";
  return std::strerror(error);
}
