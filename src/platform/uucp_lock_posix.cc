#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

// The PID in a lock file's text: ten characters as minicom writes them, or the four
// binary bytes of the older form; 0 when it names none. No library call: a signal
// handler reads lock files too.
pid_t pid_in(const char* text, ssize_t n) {
  if (n == static_cast<ssize_t>(sizeof(int)) && std::strspn(text, " 0123456789\n") < 4) {
    int binary = 0;
    std::memcpy(&binary, text, sizeof binary);
    return binary;
  }
  long pid = 0;
  ssize_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  if (i == n || text[i] < '0' || text[i] > '9') return 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = pid * 10 + (text[i] - '0');
    if (pid > INT_MAX) return 0;
  }
  return static_cast<pid_t>(pid);
}

// The PID a lock file names, 0 when it names none. Only a regular file is read, and it
// is opened without waiting: anyone may put a FIFO where a lock file goes.
pid_t holder_of(const char* file) {
  int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return 0;
  struct stat opened;
  char text[64] = {};
  ssize_t n = 0;
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? pid_in(text, n) : 0;
}

// What stands where a lock file goes, in words, when it is not a regular file; null for
// a regular file or nothing at all.
const char* not_a_lock_file(const std::string& file) {
  struct stat entry;
  if (lstat(file.c_str(), &entry) != 0 || S_ISREG(entry.st_mode)) return nullptr;
  if (S_ISFIFO(entry.st_mode)) return "a FIFO";
  if (S_ISDIR(entry.st_mode)) return "a folder";
  if (S_ISLNK(entry.st_mode)) return "a symbolic link";
  if (S_ISCHR(entry.st_mode) || S_ISBLK(entry.st_mode)) return "a device";
  return "a socket";
}

// A live process other than this one holds the lock file of device: it has the device
// open, or made the lock a moment ago.
bool held_by_other(const std::string& file, const char* device, pid_t* holder) {
  if (access(file.c_str(), F_OK) != 0) return false;
  *holder = holder_of(file.c_str());
  if (!process_alive(*holder)) return false;
  return fresh(file) || holds_device(*holder, device);
}

// Looks at the lock file that stands in the way: refused when it is no regular file,
// held when a live process holds it; kTaken (with nothing else set) when it is stale.
UucpLockAttempt look_at(const std::string& file, const char* device) {
  UucpLockAttempt attempt;
  if (const char* kind = not_a_lock_file(file)) {
    attempt.result = UucpLockResult::kRefused;
    attempt.file = file;
    attempt.kind = kind;
  } else if (held_by_other(file, device, &attempt.holder)) {
    attempt.result = UucpLockResult::kHeld;
    attempt.file = file;
  } else {
    attempt.holder = 0;
  }
  return attempt;
}

// Whether file still holds this process's PID: only then is it ours to remove. Safe in
// a signal handler.
bool holds_our_pid(const char* file) {
  int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat opened;
  char text[64];
  ssize_t n = 0;
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 && pid_in(text, n) == getpid();
}

void remove_if_ours(const char* file) {
  if (holds_our_pid(file)) unlink(file);
}

// Vok's that take over a stale lock at the same moment do it one at a time, under a
// lock on the lock folder, so that the look at the stale file and its replacement are
// one step. The lock is waited for a little and then gone without.
constexpr int kFolderLockTries = 100;
constexpr long kFolderLockPauseNs = 10 * 1000 * 1000;

class FolderLock {
 public:
  explicit FolderLock(const char* folder) {
    fd_ = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    for (int i = 0; i < kFolderLockTries; ++i) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
      struct timespec pause = {0, kFolderLockPauseNs};
      nanosleep(&pause, nullptr);
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

int free_slot() {
  for (int i = 0; i < kMostLocks; ++i)
    if (!state.in_use[i]) return i;
  return -1;
}

// Makes a new lock file with our PID beside file, to be put in place by link() or
// rename(): a lock file is never seen half written. Its name in *temporary; false
// (errno set) when it cannot be made.
bool make_new_lock(const std::string& file, char* temporary, size_t size) {
  int n = std::snprintf(temporary, size, "%s.XXXXXX", file.c_str());
  if (n < 0 || static_cast<size_t>(n) >= size) {
    errno = ENAMETOOLONG;
    return false;
  }
  int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return false;
  char text[16];
  int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
  bool written = fchmod(fd, 0644) == 0 && write(fd, text, static_cast<size_t>(length)) == length;
  int error = errno;
  close(fd);
  if (written) return true;
  unlink(temporary);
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
// be used. The new file is linked into place, which fails when a lock is there; a stale
// one is then replaced by renaming the new file over it, under the folder's lock, so
// that two programs taking it over at once cannot both win.
UucpLockAttempt UucpLock::take_file(const std::string& file, const char* device) {
  UucpLockAttempt attempt;
  int slot = free_slot();
  char temporary[kPathSize];
  if (slot < 0 || file.size() >= kPathSize) return attempt;
  // No lock folder, or one this user cannot write: flock and TIOCEXCL still hold.
  if (!make_new_lock(file, temporary, sizeof temporary)) return attempt;
  bool placed = false;
  for (int tries = 0; tries < 2 && !placed; ++tries) {
    if (link(temporary, file.c_str()) == 0) {
      placed = true;
      break;
    }
    if (errno != EEXIST) break;
    FolderLock folder(uucp_lock_folder());
    attempt = look_at(file, device);
    if (attempt.result != UucpLockResult::kTaken) break;
    if (access(file.c_str(), F_OK) != 0) continue;  // gone meanwhile: link again
    // Stale. One that may not be replaced (another user's, in a sticky folder) stands
    // for nobody: the device goes without a lock file.
    placed = rename(temporary, file.c_str()) == 0;
    break;
  }
  unlink(temporary);  // after link(), or when nothing was placed; gone after rename()
  if (!placed) return attempt.result == UucpLockResult::kTaken ? UucpLockAttempt() : attempt;
  std::snprintf(state.files[slot], kPathSize, "%s", file.c_str());
  state.in_use[slot] = 1;
  held_[held_count_++] = {slot, file};
  return UucpLockAttempt();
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
    UucpLockAttempt attempt = look_at(lock_file(link_name), resolved);
    if (attempt.result != UucpLockResult::kTaken) return attempt;
  }
  return take_file(lock_file(device_name), resolved);
}

void UucpLock::release() {
  for (int i = 0; i < held_count_; ++i) {
    const Held& held = held_[i];
    // release_uucp_locks may have cleared the slot, and another lock taken it since.
    if (state.in_use[held.slot] && held.file == state.files[held.slot]) {
      state.in_use[held.slot] = 0;
      remove_if_ours(state.files[held.slot]);
    }
  }
  held_count_ = 0;
}

void release_uucp_locks() {
  for (int i = 0; i < kMostLocks; ++i) {
    if (!state.in_use[i]) continue;
    state.in_use[i] = 0;
    remove_if_ours(state.files[i]);
  }
}

void set_uucp_lock_folder(const char* folder) {
  std::snprintf(state.folder, sizeof state.folder, "%s", folder ? folder : "");
}

const char* uucp_lock_folder() {
  if (state.folder[0]) return state.folder;
  // The test suites give each test a lock folder of its own, so that a vok they kill
  // leaves no lock file in the machine's folder.
  const char* from_environment = std::getenv("VOK_LOCK_FOLDER");
  return from_environment && from_environment[0] ? from_environment : kDefaultFolder;
}

void reset_uucp_locks() {
  release_uucp_locks();
  state.folder[0] = '\0';
}
