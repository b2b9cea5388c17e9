// The advice for a device vok may not open names a group only where joining it helps.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/serial_device.h"
#include "support/temp_folder.h"

namespace {

TEST(SerialPermissionAdvice, AGroupIsNamedOnlyWhenItMayReadAndWriteTheDevice) {
  // getgrnam and getpwnam answer in storage of their own that the next call reuses.
  const struct group* found = getgrnam("dialout");
  const gid_t dialout = found ? found->gr_gid : 0;
  found = getgrnam("tty");
  const gid_t tty = found ? found->gr_gid : 0;
  const struct passwd* user = getpwnam("daemon");
  const uid_t daemon_user = user ? user->pw_uid : 0;
  if (!dialout || !tty || !daemon_user) GTEST_SKIP() << "no dialout, tty or daemon here";
  TempFolder folder;
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string advice;
  };
  const Case cases[] = {
      {"usb", 0, dialout, 0660,
       "permission denied (join the group dialout, which may read and write it: sudo usermod "
       "-aG dialout $USER, then log in again)"},
      {"console", 0, tty, 0620,
       "permission denied (the device belongs to root, mode 0620, and no group may read and "
       "write it: its owner or root must change that)"},
      {"private", daemon_user, dialout, 0600,
       "permission denied (the device belongs to daemon, mode 0600, and no group may read and "
       "write it: its owner or root must change that)"},
      {"rootgroup", 0, 0, 0660,
       "permission denied (the device belongs to root, mode 0660, and no group may read and "
       "write it: its owner or root must change that)"},
  };
  for (const Case& c : cases) {
    // A regular file stands in for the device: only its owner, group and mode count.
    folder.write(c.name, "");
    const std::string path = folder.file(c.name);
    if (chown(path.c_str(), c.owner, c.group) != 0) GTEST_SKIP() << "chown needs root";
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(serial_permission_advice(path.c_str()), c.advice) << c.name;
  }
}

}  // namespace
