#include "platform/uucp_lock.h"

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

// A lock folder of the test's own, and in it a link "evm" to a character device, as
// evmsim leaves one to its pseudo-terminal.
struct LockFolder {
  LockFolder() {
    set_uucp_lock_folder(folder.path().c_str());
    std::filesystem::create_symlink("/dev/null", folder.file("evm"));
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
    EXPECT_EQ(f.folder.read("LCK..null"), ours()) << "the device the link resolves to";
    EXPECT_FALSE(f.exists("evm")) << "another folder's evm is another device";
    UucpLock second;
    attempt = second.take("/dev/null");
    EXPECT_EQ(attempt.result, UucpLockResult::kTaken) << "a lock of our own is no holder";
  }
  EXPECT_FALSE(f.exists("null"));
  EXPECT_FALSE(f.exists("evm"));
}

TEST(UucpLock, ALiveHolderRefusesAndAGoneOneIsTakenOver) {
  const std::string gone = std::to_string(gone_process());
  int init = 1;
  std::string binary_init(reinterpret_cast<const char*>(&init), sizeof init);
  const struct {
    const char* file;  // the lock file written before
    std::string text;
    UucpLockResult result;
    pid_t holder;
    const char* why;
  } cases[] = {
      {"null", "         1\n", UucpLockResult::kHeld, 1, "a live process holds the device"},
      {"evm", "         1\n", UucpLockResult::kHeld, 1, "a live process holds the link's name"},
      {"null", binary_init, UucpLockResult::kHeld, 1, "the older binary form"},
      {"null", std::string(10 - gone.size(), ' ') + gone + "\n", UucpLockResult::kTaken, 0,
       "its process is gone: stale"},
      {"null", "", UucpLockResult::kTaken, 0, "a lock naming no process is stale"},
  };
  for (const auto& c : cases) {
    LockFolder f;
    f.folder.write(std::string("LCK..") + c.file, c.text);
    UucpLock lock;
    UucpLockAttempt attempt = lock.take(f.folder.file("evm").c_str());
    EXPECT_EQ(attempt.result, c.result) << c.why;
    EXPECT_EQ(attempt.holder, c.holder) << c.why;
    if (c.result == UucpLockResult::kHeld) {
      EXPECT_EQ(attempt.file, f.lock(c.file)) << c.why;
      EXPECT_EQ(f.folder.read(std::string("LCK..") + c.file), c.text) << "left as it was";
      if (std::strcmp(c.file, "evm") == 0) {
        EXPECT_FALSE(f.exists("null")) << "the device is not locked: " << c.why;
      }
    } else {
      EXPECT_EQ(f.folder.read("LCK..null"), ours()) << c.why;
    }
  }
}

TEST(UucpLock, ALockFolderThatCannotBeUsedIsNoFailure) {
  LockFolder f;
  set_uucp_lock_folder(f.folder.file("missing").c_str());
  UucpLock lock;
  EXPECT_EQ(lock.take("/dev/null").result, UucpLockResult::kTaken);
  EXPECT_EQ(lock.take(f.folder.file("nowhere").c_str()).result, UucpLockResult::kTaken)
      << "a path that leads nowhere is left to the opening to refuse";
}

TEST(UucpLock, TheFilesGoWhenTheProgramEndsWithoutItsDestructors) {
  LockFolder f;
  auto* lock = new UucpLock;  // as on a crash or exit(): never destroyed before the end
  lock->take(f.folder.file("evm").c_str());
  ASSERT_TRUE(f.exists("null"));
  release_uucp_locks();
  EXPECT_FALSE(f.exists("null"));
  f.folder.write("LCK..null", "         1\n");
  delete lock;
  EXPECT_TRUE(f.exists("null")) << "a lock file another program made since stays";
}

}  // namespace
