// The settings file cannot be written at exit (a folder the program may not write, a
// full disk): the program still ends normally and the old vok.prf stays as it was.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/fault_session.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/mode_steps.h"
#include "support/temp_folder.h"

namespace {

constexpr uid_t kNobody = 65534;

// Kept in a form the program would not write (LF line ends, a line it does not know),
// so any rewrite shows.
const std::string kOldSettings =
    "Data File for VOK - Zavex, Inc.\n"
    "load,old.mot\nbrouse,old.txt\nsymbols,t.sym,A\ncolour,blue\n"
    "break,start,0100,1\n";

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// Runs vok in folder, changes the load file name in the File Names Form (so that the
// settings it would save differ), and ends it with CNTL_X.
void run_and_change_settings(const VokOptions& options) {
  VokSession vok(options);
  ASSERT_TRUE(reach_symbolic_mode(vok));
  vok.type("\x06");  // CNTL_F
  ASSERT_TRUE(vok.wait_for_text("Abort and Exit"));
  vok.type("new.mot\r");
  vok.type("\x1bOP");  // F1
  ASSERT_TRUE(vok.wait_for_text("CNTL_T Downloads the File (new.mot)."));
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(10000), 0);
  EXPECT_TRUE(vok.read_all_written());
  EXPECT_NE(vok.screen_text().find("Thank you"), std::string::npos);
  EXPECT_TRUE(same_terminal_mode(vok.terminal_mode(), vok.initial_mode()));
}

void expect_old_settings_whole(const std::string& folder, const std::string& contents) {
  EXPECT_EQ(contents, kOldSettings) << "vok.prf was changed";
  for (const std::string& name : names_in(folder))
    EXPECT_EQ(name.rfind("vok.prf.", 0), std::string::npos) << "left behind: " << name;
}

TEST(FaultSettings, FolderThatCannotBeWrittenKeepsTheOldFile) {
  TempFolder folder;
  folder.write("vok.prf", kOldSettings);
  folder.write("t.sym", "START 0100\n");
  PseudoTerminal evm;
  evm.hold_slave_raw();
  VokOptions options;
  options.working_directory = folder.path();
  options.evm_port = false;
  options.environment["VOK_COM1"] = evm.slave_path();
  if (geteuid() == 0) {
    // Root writes anywhere: the program runs as nobody in a folder that is root's.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(evm.slave_path().c_str(), 0666), 0);
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run as nobody";
    options.arguments = {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                         "--clear-groups", options.program};
    options.program = "/usr/bin/setpriv";
  } else {
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  }
  run_and_change_settings(options);
  expect_old_settings_whole(folder.path(), folder.read("vok.prf"));
}

TEST(FaultSettings, LinkedFilesAreSavedThroughToTheirTargetsAndTheLinksStay) {
  TempFolder folder;
  folder.write("t.sym", "START 0100\n");
  std::filesystem::create_directory(folder.file("kept"));
  folder.write("kept/settings", kOldSettings);
  folder.write("kept/history", "toh 1\r\n");
  std::filesystem::create_symlink("kept/settings", folder.file("vok.prf"));
  std::filesystem::create_symlink(folder.file("kept/history"), folder.file("vok.hst"));
  PseudoTerminal evm;
  evm.hold_slave_raw();
  {
    VokSession vok(options_on_port(folder.path(), evm.slave_path()));
    ASSERT_TRUE(reach_symbolic_mode(vok));
    vok.type("toh 20\r");
    ASSERT_TRUE(vok.wait_for_text("toh 20 = 0000:")) << vok.screen_text();
    vok.type("\x18");
    EXPECT_EQ(vok.wait_exit(10000), 0);
    ASSERT_TRUE(vok.read_all_written());
    EXPECT_NE(vok.screen_text().find("have been kept"), std::string::npos) << vok.screen_text();
  }
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("vok.prf")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("vok.hst")));
  EXPECT_EQ(folder.read("kept/settings").rfind("Data File for VOK - Zavex, Inc.\r\n", 0), 0u)
      << "the target holds what vok wrote: " << folder.read("kept/settings");
  EXPECT_EQ(folder.read("kept/history"), "toh 1\r\ntoh 20\r\n");
  EXPECT_EQ(names_in(folder.file("kept")).size(), 2u) << "no temporary file is left";
}

TEST(FaultSettings, AReadOnlySettingsFileIsLeftAsItWasAndTheSignOffSaysSo) {
  TempFolder folder;
  folder.write("vok.prf", kOldSettings);
  folder.write("t.sym", "START 0100\n");
  ASSERT_EQ(chmod(folder.file("vok.prf").c_str(), 0444), 0);
  PseudoTerminal evm;
  evm.hold_slave_raw();
  VokSession vok(options_on_port(folder.path(), evm.slave_path()));
  ASSERT_TRUE(reach_symbolic_mode(vok));
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(10000), 0);
  ASSERT_TRUE(vok.read_all_written());
  EXPECT_EQ(vok.screen_row(12),
            "     Your file names, symbol format and breakpoint table could NOT be kept:");
  EXPECT_EQ(vok.screen_row(13),
            "     vok.prf in this folder could not be written (read-only file or folder).");
  expect_old_settings_whole(folder.path(), folder.read("vok.prf"));
  struct stat mode;
  ASSERT_EQ(stat(folder.file("vok.prf").c_str(), &mode), 0);
  EXPECT_EQ(mode.st_mode & 0777, 0444u);
}

// A tmpfs of 64 KB filled up to its last page.
class FullDisk {
 public:
  FullDisk() {
    if (!mount_point_.ready()) return;
    if (mount("tmpfs", path().c_str(), "tmpfs", 0, "size=64k") != 0) return;
    mounted_ = true;
  }
  // Unmounted here; the folder under it goes with mount_point_.
  ~FullDisk() {
    if (mounted_) umount2(path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return mount_point_.path(); }
  std::string file(const std::string& name) const { return mount_point_.file(name); }

  // Fills what is left with one file; true once a write has found no space.
  bool fill() {
    int fd = open(file("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    std::string block(512, 'x');
    bool full = false;
    while (!full) {
      ssize_t n = write(fd, block.data(), block.size());
      full = n < 0 && errno == ENOSPC;
      if (n < 0 && !full) break;
    }
    close(fd);
    return full;
  }

 private:
  TempFolder mount_point_;
  bool mounted_ = false;
};

TEST(FaultSettings, FullDiskKeepsTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  FullDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
  TempFolder scratch;
  scratch.write("vok.prf", kOldSettings);
  scratch.write("t.sym", "START 0100\n");
  for (const char* name : {"vok.prf", "t.sym"}) {
    std::string contents = scratch.read(name);
    int fd = open(disk.file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(fd);
  }
  ASSERT_TRUE(disk.fill());
  VokOptions options;
  options.working_directory = disk.path();
  run_and_change_settings(options);
  int fd = open(disk.file("vok.prf").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  ASSERT_GE(n, 0);
  expect_old_settings_whole(disk.path(), std::string(buffer, static_cast<size_t>(n)));
}

}  // namespace
