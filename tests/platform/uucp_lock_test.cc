#include "platform/uucp_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "support/fake_seams.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

TEST(UucpLockName, IsThePathUnderDevWithSlashesAsUnderscores) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/dev/ttyUSB0", "ttyUSB0"},
      {"/dev/pts/2", "pts_2"},
      {"/dev/serial/by-id/usb-FTDI_A1", "serial_by-id_usb-FTDI_A1"},
      {"/tmp/run/evm", "evm"},
      {"./evm", "evm"},
      {"evm", "evm"},
  };
  for (const auto& c : cases) EXPECT_EQ(uucp_lock_name(c.path), c.name) << c.path;
}

// A lock folder of the test's own, and in it a link "evm" to a character device that no
// process of the test has open, as evmsim leaves a link to its pseudo-terminal.
struct LockFolder {
  LockFolder() {
    set_uucp_lock_folder(folder.path().c_str());
    std::filesystem::create_symlink("/dev/zero", folder.file("evm"));
  }
  ~LockFolder() { reset_uucp_locks(); }
  std::string lock(const std::string& name) const { return folder.file("LCK.." + name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(lock(name)); }
  FakeSeams fakes;
  TempFolder folder;
};

std::string ours() {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
  return text;
}

// The PID of a process that has ended.
pid_t gone_process() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(UucpLock, LocksTheDeviceALinkLeadsToWithOurPidAndGivesItUp) {
  LockFolder f;
  std::string link = f.folder.file("evm");
  {
    UucpLock lock;
    UucpLockAttempt attempt = lock.take(link.c_str());
    EXPECT_EQ(attempt.result, UucpLockResult::kTaken);
    EXPECT_EQ(f.folder.read("LCK..zero"), ours()) << "the device the link resolves to";
    EXPECT_FALSE(f.exists("evm")) << "another folder's evm is another device";
    UucpLock second;
    attempt = second.take("/dev/zero");
    EXPECT_EQ(attempt.result, UucpLockResult::kTaken) << "a lock of our own is no holder";
  }
  EXPECT_FALSE(f.exists("zero"));
  EXPECT_FALSE(f.exists("evm"));
}

// A process that lives until the object goes, with the device open or not.
class OtherProcess {
 public:
  // Returns once the process has opened the device, when it does.
  explicit OtherProcess(bool opens_device) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      if (opens_device) open("/dev/zero", O_RDONLY);
      ssize_t told = write(ready[1], "!", 1);
      (void)told;
      pause();
      _exit(0);
    }
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
  }
  ~OtherProcess() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

std::string lock_text(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(pid));
  return text;
}

TEST(UucpLock, ALiveHolderRefusesAndAGoneOneIsTakenOver) {
  OtherProcess holding(true), not_holding(false);
  const pid_t gone = gone_process();
  // A process that has ended and is not waited for until the end of the test.
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  siginfo_t info;
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);
  pid_t holder = holding.pid();
  std::string binary(reinterpret_cast<const char*>(&holder), sizeof holder);
  const struct {
    const char* file;  // the lock file written before
    std::string text;
    bool old;  // written long enough ago that its holder must have the device open
    UucpLockResult result;
    pid_t holder;
    const char* why;
  } cases[] = {
      {"zero", lock_text(holder), true, UucpLockResult::kHeld, holder,
       "a live process with the device open"},
      {"evm", lock_text(holder), true, UucpLockResult::kHeld, holder,
       "the same under the link's name"},
      {"zero", binary, true, UucpLockResult::kHeld, holder, "the older binary form"},
      {"zero", lock_text(not_holding.pid()), false, UucpLockResult::kHeld, not_holding.pid(),
       "a lock just made, before its program opens the device"},
      {"zero", lock_text(not_holding.pid()), true, UucpLockResult::kTaken, 0,
       "a live process that never had the device: its ID was used again"},
      {"zero", lock_text(gone), false, UucpLockResult::kTaken, 0, "its process is gone"},
      {"zero", lock_text(ended), false, UucpLockResult::kTaken, 0,
       "its process has ended and not been waited for"},
      {"zero", "", false, UucpLockResult::kTaken, 0, "a lock naming no process"},
  };
  for (const auto& c : cases) {
    LockFolder f;
    f.folder.write(std::string("LCK..") + c.file, c.text);
    if (c.old) {
      struct timeval long_ago[2] = {{1000, 0}, {1000, 0}};
      ASSERT_EQ(utimes(f.lock(c.file).c_str(), long_ago), 0);
    }
    UucpLock lock;
    UucpLockAttempt attempt = lock.take(f.folder.file("evm").c_str());
    EXPECT_EQ(attempt.result, c.result) << c.why;
    EXPECT_EQ(attempt.holder, c.holder) << c.why;
    if (c.result == UucpLockResult::kHeld) {
      EXPECT_EQ(attempt.file, f.lock(c.file)) << c.why;
      EXPECT_EQ(f.folder.read(std::string("LCK..") + c.file), c.text) << "left as it was";
      if (std::strcmp(c.file, "evm") == 0) {
        EXPECT_FALSE(f.exists("zero")) << "the device is not locked: " << c.why;
      }
    } else {
      EXPECT_EQ(f.folder.read("LCK..zero"), ours()) << c.why;
    }
  }
  waitpid(ended, nullptr, 0);
}

TEST(UucpLock, ALockFolderThatCannotBeUsedIsNoFailure) {
  LockFolder f;
  set_uucp_lock_folder(f.folder.file("missing").c_str());
  UucpLock lock;
  EXPECT_EQ(lock.take("/dev/zero").result, UucpLockResult::kTaken);
  EXPECT_EQ(lock.take(f.folder.file("nowhere").c_str()).result, UucpLockResult::kTaken)
      << "a path that leads nowhere is left to the opening to refuse";
}

TEST(UucpLock, TheFolderIsTheOneSetElseVokLockFolderElseVarLock) {
  TempFolder set, named;
  const struct {
    const char* why;
    const char* set;          // null: none set
    const char* environment;  // null: unset
    std::string folder;
  } cases[] = {
      {"the folder set", set.path().c_str(), named.path().c_str(), set.path()},
      {"VOK_LOCK_FOLDER", nullptr, named.path().c_str(), named.path()},
      {"an empty VOK_LOCK_FOLDER", nullptr, "", "/var/lock"},
      {"none", nullptr, nullptr, "/var/lock"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment environment("VOK_LOCK_FOLDER", c.environment ? c.environment : "");
    if (!c.environment) unsetenv("VOK_LOCK_FOLDER");
    reset_uucp_locks();
    if (c.set) set_uucp_lock_folder(c.set);
    EXPECT_EQ(std::string(uucp_lock_folder()), c.folder) << c.why;
  }
  reset_uucp_locks();
}

TEST(UucpLock, TheFilesGoWhenTheProgramEndsWithoutItsDestructors) {
  LockFolder f;
  auto* lock = new UucpLock;  // as on a crash or exit(): never destroyed before the end
  lock->take(f.folder.file("evm").c_str());
  ASSERT_TRUE(f.exists("zero"));
  release_uucp_locks();
  EXPECT_FALSE(f.exists("zero"));
  f.folder.write("LCK..zero", "         1\n");  // made by another since
  delete lock;
  EXPECT_TRUE(f.exists("zero")) << "a lock file another program made since stays";
}

}  // namespace

namespace {

// Runs take() on path in a child process, so that a take that blocked would be seen
// (and ended) rather than hang the test: the attempt's result and its kind, or "hung".
std::string bounded_take(const std::string& path) {
  int answer[2];
  if (pipe(answer) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    UucpLock lock;
    UucpLockAttempt attempt = lock.take(path.c_str());
    std::string told =
        std::to_string(static_cast<int>(attempt.result)) + " " + attempt.kind + " " + attempt.file;
    ssize_t n = write(answer[1], told.data(), told.size());
    (void)n;
    lock.release();
    _exit(0);
  }
  close(answer[1]);
  struct pollfd p = {answer[0], POLLIN, 0};
  std::string told = "hung";
  if (poll(&p, 1, 5000) == 1) {
    char text[1024];
    ssize_t n = read(answer[0], text, sizeof text);
    told = n > 0 ? std::string(text, static_cast<size_t>(n)) : "nothing";
  }
  close(answer[0]);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return told;
}

}  // namespace

TEST(UucpLock, WhatIsNoRegularFileWhereALockGoesRefusesThePortAtOnce) {
  const std::string refused = std::to_string(static_cast<int>(UucpLockResult::kRefused));
  const struct {
    const char* name;  // the lock file's name: the device's or the link's
    std::function<void(const std::string&)> make;
    const char* kind;
  } cases[] = {
      {"zero", [](const std::string& f) { mkfifo(f.c_str(), 0666); }, "a FIFO"},
      {"evm", [](const std::string& f) { mkfifo(f.c_str(), 0666); }, "a FIFO"},
      {"zero", [](const std::string& f) { mkdir(f.c_str(), 0755); }, "a folder"},
      {"zero", [](const std::string& f) { mknod(f.c_str(), S_IFCHR | 0666, makedev(1, 3)); },
       "a device"},
      {"zero", [](const std::string& f) { symlink("/dev/null", f.c_str()); }, "a symbolic link"},
  };
  for (const auto& c : cases) {
    LockFolder f;
    c.make(f.lock(c.name));
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(f.lock(c.name))));
    EXPECT_EQ(bounded_take(f.folder.file("evm")), refused + " " + c.kind + " " + f.lock(c.name))
        << c.kind << " as LCK.." << c.name;
    EXPECT_FALSE(std::filesystem::is_regular_file(f.lock("zero"))) << "no lock was made";
  }
}

namespace {

// A process that takes the lock on path when told, says whether it got it, and holds it
// until told to end.
class Racer {
 public:
  explicit Racer(const std::string& path) {
    EXPECT_EQ(pipe(go_), 0);
    EXPECT_EQ(pipe(told_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      char byte;
      UucpLock lock;
      if (read(go_[0], &byte, 1) != 1) _exit(1);
      UucpLockAttempt attempt = lock.take(path.c_str());
      byte = attempt.result == UucpLockResult::kTaken ? 'T' : 'H';
      if (write(told_[1], &byte, 1) != 1) _exit(1);
      if (read(go_[0], &byte, 1) != 1) _exit(1);  // the end
      lock.release();
      _exit(0);
    }
  }
  ~Racer() { end(); }
  void go() { EXPECT_EQ(write(go_[1], "g", 1), 1); }
  char result() {
    char byte = '?';
    EXPECT_EQ(read(told_[0], &byte, 1), 1);
    return byte;
  }
  void end() {
    if (pid_ <= 0) return;
    EXPECT_EQ(write(go_[1], "e", 1), 1);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    for (int fd : {go_[0], go_[1], told_[0], told_[1]}) close(fd);
  }
  pid_t pid() const { return pid_; }

 private:
  int go_[2] = {-1, -1};
  int told_[2] = {-1, -1};
  pid_t pid_ = -1;
};

}  // namespace

TEST(UucpLock, TwoProgramsTakingOverAStaleLockAtOnceLeaveItToExactlyOne) {
  const pid_t gone = gone_process();
  for (int round = 0; round < 30; ++round) {
    LockFolder f;
    f.folder.write("LCK..zero", lock_text(gone));
    const std::string link = f.folder.file("evm");
    Racer first(link), second(link);
    first.go();
    second.go();
    const char a = first.result(), b = second.result();
    ASSERT_TRUE((a == 'T') != (b == 'T')) << "round " << round << ": " << a << b;
    Racer& winner = a == 'T' ? first : second;
    Racer& loser = a == 'T' ? second : first;
    const pid_t winner_pid = winner.pid();
    EXPECT_EQ(f.folder.read("LCK..zero"), lock_text(winner_pid)) << "round " << round;
    loser.end();
    EXPECT_EQ(f.folder.read("LCK..zero"), lock_text(winner_pid))
        << "the loser leaves the winner's lock, round " << round;
    winner.end();
    EXPECT_FALSE(f.exists("zero")) << "round " << round;
  }
}
