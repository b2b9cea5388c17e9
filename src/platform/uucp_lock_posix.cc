#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/uucp_lock.h"

namespace {

constexpr char kDefaultFolder[] = "/var/lock";
constexpr int kMostLocks = 4;
constexpr size_t kPathSize = 512;

// The lock files this process made, in fixed buffers that a signal handler can read.
struct UucpLockState {
  char folder[kPathSize] = "";
  char files[kMostLocks][kPathSize] = {};
  volatile sig_atomic_t in_use[kMostLocks] = {};
};
UucpLockState state;

std::string lock_file(const std::string& name) {
  return std::string(uucp_lock_folder()) + "/LCK.." + name;
}

// A lock file younger than this is its holder's although the holder has not opened the
// device yet: programs make the lock first.
constexpr time_t kFreshLockSeconds = 5;

// A process that has ended but not been waited for yet (a program killed while its
// parent had gone) holds nothing any more.
bool zombie(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* name_end = std::strrchr(text, ')');
  return name_end && name_end[1] == ' ' && name_end[2] == 'Z';
}

bool process_alive(pid_t pid) {
  if (pid <= 0) return false;
  if (pid == getpid()) return false;  // a lock of ours that was left behind
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  return !zombie(pid);
}

// Whether process pid has device open; true when that cannot be told (another user's
// process), so that only a lock known to be dead is taken over. A process ID is used
// again once its process has gone: a lock left by a program killed outright may name a
// process that never knew the device.
bool holds_device(pid_t pid, const char* device) {
  std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(folder.c_str());
  if (!fds) return errno != ENOENT;
  bool found = false;
  while (struct dirent* entry = readdir(fds)) {
    if (entry->d_name[0] == '.') continue;
    char target[PATH_MAX];
    ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strcmp(target, device) == 0) {
      found = true;
      break;
    }
  }
  closedir(fds);
  return found;
}

bool fresh(const std::string& file) {
  struct stat lock;
  return stat(file.c_str(), &lock) == 0 && std::time(nullptr) - lock.st_mtime < kFreshLockSeconds;
}

// The PID a lock file names: ten characters of text as minicom writes it, or the four
// binary bytes of the older form; 0 when it names none.
pid_t holder_of(const char* file) {
  int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[64] = {};
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n == static_cast<ssize_t>(sizeof(int)) && std::strspn(text, " 0123456789\n") < 4) {
    int binary = 0;
    std::memcpy(&binary, text, sizeof binary);
    return binary;
  }
  long pid = 0;
  if (n <= 0 || std::sscanf(text, "%ld", &pid) != 1 || pid <= 0 || pid > INT_MAX) return 0;
  return static_cast<pid_t>(pid);
}

// A live process other than this one holds the lock file of device: it has the device
// open, or made the lock a moment ago.
bool held_by_other(const std::string& file, const char* device, pid_t* holder) {
  if (access(file.c_str(), F_OK) != 0) return false;
  *holder = holder_of(file.c_str());
  if (!process_alive(*holder)) return false;
  return fresh(file) || holds_device(*holder, device);
}

int free_slot() {
  for (int i = 0; i < kMostLocks; ++i)
    if (!state.in_use[i]) return i;
  return -1;
}

// Makes the lock file with our PID; false (errno set) when it cannot be created.
bool create_lock(const std::string& file) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  char text[16];
  int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
  bool written = write(fd, text, static_cast<size_t>(length)) == length;
  int error = errno;
  close(fd);
  if (written) return true;
  unlink(file.c_str());
  errno = error;
  return false;
}

}  // namespace

std::string uucp_lock_name(const char* path) {
  std::string name;
  if (std::strncmp(path, "/dev/", 5) == 0) {
    name = path + 5;
  } else {
    const char* slash = std::strrchr(path, '/');
    name = slash ? slash + 1 : path;
  }
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

UucpLock::~UucpLock() { release(); }

// Makes the lock file, taking over a stale one; kTaken also when the lock folder cannot
// be used.
UucpLockAttempt UucpLock::take_file(const std::string& file, const char* device) {
  UucpLockAttempt attempt;
  int slot = free_slot();
  if (slot < 0 || file.size() >= kPathSize) return attempt;
  for (int tries = 0; tries < 2; ++tries) {
    if (create_lock(file)) {
      std::snprintf(state.files[slot], kPathSize, "%s", file.c_str());
      state.in_use[slot] = 1;
      held_[held_count_++] = {slot, file};
      return UucpLockAttempt();
    }
    // No lock folder, or one this user cannot write: flock and TIOCEXCL still hold.
    if (errno != EEXIST) return attempt;
    if (held_by_other(file, device, &attempt.holder)) {
      attempt.result = UucpLockResult::kHeld;
      attempt.file = file;
      return attempt;
    }
    // The process that made it is gone (or is another that never had the device): the
    // lock is stale and taken over. One that may not be removed (another user's, in a
    // sticky folder) stands for nobody: the device goes without a lock file.
    if (unlink(file.c_str()) != 0 && errno != ENOENT) return UucpLockAttempt();
  }
  return UucpLockAttempt();  // made and taken over again meanwhile: flock decides
}

UucpLockAttempt UucpLock::take(const char* path) {
  release();
  char resolved[PATH_MAX];
  // A path that leads nowhere is no device: opening it says so.
  if (!realpath(path, resolved)) return UucpLockAttempt();
  std::string device_name = uucp_lock_name(resolved);
  std::string link_name = uucp_lock_name(path);
  if (device_name.empty()) return UucpLockAttempt();
  // A program given the same link locks the link's name: a live one there refuses the
  // device too. That name is only looked at, never taken: two links of one name in two
  // folders (each demo folder has its ./evm) lead to different devices.
  if (!link_name.empty() && link_name != device_name) {
    UucpLockAttempt attempt;
    std::string file = lock_file(link_name);
    if (held_by_other(file, resolved, &attempt.holder)) {
      attempt.result = UucpLockResult::kHeld;
      attempt.file = file;
      return attempt;
    }
  }
  return take_file(lock_file(device_name), resolved);
}

void UucpLock::release() {
  for (int i = 0; i < held_count_; ++i) {
    const Held& held = held_[i];
    // release_uucp_locks may have cleared the slot, and another lock taken it since.
    if (state.in_use[held.slot] && held.file == state.files[held.slot]) {
      state.in_use[held.slot] = 0;
      unlink(state.files[held.slot]);
    }
  }
  held_count_ = 0;
}

void release_uucp_locks() {
  for (int i = 0; i < kMostLocks; ++i) {
    if (!state.in_use[i]) continue;
    state.in_use[i] = 0;
    unlink(state.files[i]);
  }
}

void set_uucp_lock_folder(const char* folder) {
  std::snprintf(state.folder, sizeof state.folder, "%s", folder ? folder : "");
}

const char* uucp_lock_folder() { return state.folder[0] ? state.folder : kDefaultFolder; }

void reset_uucp_locks() {
  release_uucp_locks();
  state.folder[0] = '\0';
}
