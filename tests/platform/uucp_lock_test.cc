#include "platform/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "support/fake_seams.h"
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
