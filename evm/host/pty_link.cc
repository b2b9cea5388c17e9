#include "host/pty_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace evm {

namespace {

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

bool PtyLink::open(const std::string& path, std::string* error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    *error = failure("pseudo-terminal");
    return false;
  }
  const char* name = ptsname(master_);
  if (name == nullptr) {
    *error = failure("pseudo-terminal name");
    return false;
  }
  slave_name_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    *error = failure(slave_name_);
    return false;
  }
  termios modes{};
  if (tcgetattr(slave_, &modes) != 0) {
    *error = failure(slave_name_);
    return false;
  }
  cfmakeraw(&modes);
  cfsetispeed(&modes, B9600);
  cfsetospeed(&modes, B9600);
  modes.c_cflag |= CLOCAL | CREAD;
  if (tcsetattr(slave_, TCSANOW, &modes) != 0 ||
      fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) {
    *error = failure(slave_name_);
    return false;
  }
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) {
      *error = path + ": exists and is not a symbolic link";
      return false;
    }
    unlink(path.c_str());
  }
  if (symlink(slave_name_.c_str(), path.c_str()) != 0) {
    *error = failure(path);
    return false;
  }
  path_ = path;
  return true;
}

PtyLink::~PtyLink() {
  if (!path_.empty()) {
    char target[256] = {};
    const ssize_t length = readlink(path_.c_str(), target, sizeof target - 1);
    if (length > 0 && slave_name_ == std::string(target, static_cast<size_t>(length))) {
      unlink(path_.c_str());
    }
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

}  // namespace evm
