// Files of the wrong kind and files without end as vok.prf and as the symbol file: the
// program reads only regular files, never waits on a FIFO, reads a bounded amount, can be
// stopped while it reads, and says what it kept.
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "e2e/fault_session.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/help_lines.h"
#include "support/temp_folder.h"

namespace {

constexpr char kNotReadable[] = "is not a file that can be read.";

// A session started in folder, which the caller has filled.
std::unique_ptr<VokSession> start_in(const TempFolder& folder) {
  VokOptions options;
  options.working_directory = folder.path();
  return std::make_unique<VokSession>(options);
}

std::string numbered_symbols(int count) {
  std::string text;
  text.reserve(static_cast<size_t>(count) * 16);
  char line[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "S%d %04X\r\n", i, i & 0xFFFF);
    text += line;
  }
  return text;
}

// Waits until the program's memory shows a load well under way.
// True once vok catches SIGTERM (its handlers are in place, so the load may have begun)
// and has grown by 20 MB since: the symbols are being read. A size alone would not do: an
// instrumented build is that large before it has installed anything.
bool loading(VokSession& vok) {
  long installed_kb = -1;
  return vok.wait_until(
      [&] {
        if (!fault::catches_signal(vok.pid(), SIGTERM)) return false;
        long rss = fault::status_kb(vok.pid(), "VmRSS");
        if (installed_kb < 0) installed_kb = rss;
        return rss > installed_kb + 20 * 1024;
      },
      20000);
}

TEST(FileKinds, AFifoOrADeviceNeverHoldsUpTheStartOrAReload) {
  TempFolder folder;
  ASSERT_EQ(mkfifo(folder.file("vok.prf").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(folder.file("t.sym").c_str(), 0600), 0);
  auto vok = start_in(folder);
  ASSERT_TRUE(vok->wait_for_text(std::string("Symbol File (t.sym) ") + kNotReadable))
      << vok->screen_text();
  vok->type(" ");
  ASSERT_TRUE(vok->wait_for_text(kSymbolicModeHelpLine));
  // The form names /dev/zero: refused on leaving the field, never read.
  vok->type("\x06");
  ASSERT_TRUE(vok->wait_for_text("Abort and Exit"));
  vok->type("\r\r/dev/zero\r");
  ASSERT_TRUE(vok->wait_for_text(std::string("Symbol File (/dev/zero) ") + kNotReadable))
      << vok->screen_text();
  vok->type(" \x1b");  // the key for the message, then ESC: the FIFO is read again, at once
  ASSERT_TRUE(vok->wait_for_text(std::string("Symbol File (t.sym) ") + kNotReadable));
  vok->type(" ");
  ASSERT_TRUE(vok->wait_for_text(kSymbolicModeHelpLine));
  vok->type("\x18");
  ASSERT_EQ(vok->wait_exit(), 0);
  // Nothing reads the FIFO: the save is refused at once, and the FIFO stays.
  EXPECT_NE(vok->screen_text().find("could not be written (no reader: a FIFO or a device)"),
            std::string::npos)
      << vok->screen_text();
  struct stat prf;
  ASSERT_EQ(lstat(folder.file("vok.prf").c_str(), &prf), 0);
  EXPECT_TRUE(S_ISFIFO(prf.st_mode));
}

TEST(FileKinds, AHugeSparseSymbolFileIsCutAndTheProgramGoesOn) {
  TempFolder folder;
  folder.write("t.sym", "START 0100\r\n");
  ASSERT_EQ(truncate(folder.file("t.sym").c_str(), int64_t{64} << 30), 0);
  auto vok = start_in(folder);
  ASSERT_TRUE(vok->wait_for_text("Symbol File (t.sym) cut after 32 MB: 1 symbol loaded.", 20000))
      << vok->screen_text();
  vok->type(" ");
  ASSERT_TRUE(vok->wait_for_text(kSymbolicModeHelpLine));
  EXPECT_TRUE(fault::answers(*vok, "adr start\r", "adr start = 0100"));
  vok->type("\x18");
  EXPECT_EQ(vok->wait_exit(), 0);
}

TEST(FileKinds, ASymbolFileWithMoreThanTheMostSymbolsIsCutThere) {
  TempFolder folder;
  folder.write("t.sym", numbered_symbols((1 << 20) + 10));
  auto vok = start_in(folder);
  ASSERT_TRUE(vok->wait_for_text(
      "Symbol File (t.sym) cut after 1048576 symbols: 1048576 symbols loaded.", 60000))
      << vok->screen_text();
  vok->type(" ");
  ASSERT_TRUE(vok->wait_for_text(kSymbolicModeHelpLine));
  EXPECT_TRUE(fault::answers(*vok, "adr s1048575\r", "adr s1048575 = ffff"));
  vok->type("\x18");
  EXPECT_EQ(vok->wait_exit(), 0);
}

TEST(FileKinds, CtrlCStopsALongLoadAndOneLineSaysWhatItHolds) {
  TempFolder folder;
  folder.write("t.sym", numbered_symbols(1000000));
  auto vok = start_in(folder);
  ASSERT_TRUE(loading(*vok));
  vok->type("\x03");
  ASSERT_TRUE(vok->wait_for_text("Symbol File (t.sym) stopped: ", 20000)) << vok->screen_text();
  std::string row = vok->screen_row(4);
  unsigned long loaded = std::stoul(row.substr(row.find("stopped: ") + 9));
  EXPECT_GT(loaded, 0u) << row;
  EXPECT_LT(loaded, 1000000u) << row;
  vok->type(" ");
  ASSERT_TRUE(vok->wait_for_text(kSymbolicModeHelpLine));
  EXPECT_TRUE(fault::answers(*vok, "adr s0\r", "adr s0 = 0000")) << "what was read stays";
  vok->type("\x18");
  EXPECT_EQ(vok->wait_exit(), 0);
}

TEST(FileKinds, SigtermAndSighupEndALongLoadAtOnce) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    TempFolder folder;
    folder.write("t.sym", numbered_symbols(1000000));
    auto vok = start_in(folder);
    ASSERT_TRUE(loading(*vok)) << signal_number;
    int64_t sent = steady_ms();
    vok->send_signal(signal_number);
    EXPECT_EQ(vok->wait_exit(5000), 0) << signal_number;
    int64_t took = steady_ms() - sent;
    std::printf("signal %d ended the load and the program in %lld ms\n", signal_number,
                static_cast<long long>(took));
    EXPECT_LT(took, 300) << "the load does not run on to its end: " << signal_number;
    EXPECT_EQ(folder.read("vok.prf").rfind("Data File for VOK - Zavex, Inc.\r\n", 0), 0u)
        << "the settings were saved on the way out: " << signal_number;
  }
}

TEST(FileKinds, AFolderNamedVokPrfIsLeftAndTheNoticeSaysTheSettingsWereNotKept) {
  TempFolder folder;
  folder.write("t.sym", "START 0100\r\n");
  ASSERT_EQ(mkdir(folder.file("vok.prf").c_str(), 0700), 0);
  auto vok = start_in(folder);
  ASSERT_TRUE(vok->wait_for_text(kSymbolicModeHelpLine));
  vok->type("\x18");
  ASSERT_EQ(vok->wait_exit(), 0);
  EXPECT_NE(vok->screen_text().find(
                "Your file names, symbol format and breakpoint table could NOT be kept:"),
            std::string::npos)
      << vok->screen_text();
  EXPECT_NE(
      vok->screen_text().find("vok.prf in this folder could not be written (Is a directory)."),
      std::string::npos);
  EXPECT_EQ(vok->screen_text().find("have been kept"), std::string::npos);
  struct stat info;
  ASSERT_EQ(stat(folder.file("vok.prf").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

}  // namespace

namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kFolderOwner = 4242;  // neither the user nor the other

// In folder, name as a link to target that user made.
void link_of(uid_t user, const TempFolder& folder, const std::string& target,
             const std::string& name) {
  ASSERT_EQ(symlink(target.c_str(), folder.file(name).c_str()), 0);
  ASSERT_EQ(lchown(folder.file(name).c_str(), user, user), 0);
}

}  // namespace

// As root, in a folder of mode 1777 that belongs to somebody else: another user's links
// named vok.prf, vok.hst and the log are not followed, and what they point to stays as
// it was; the sign-off and the log's notice say why.
TEST(FileKinds, AnotherUsersLinksInASharedFolderAreNotFollowedByRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "other users' links need root";
  TempFolder folder;
  TempFolder targets;  // the files another user would have root overwrite
  for (const char* name : {"passwd", "shadow", "profile"}) targets.write(name, "old\n");
  ASSERT_EQ(chown(folder.path().c_str(), kFolderOwner, kFolderOwner), 0);
  ASSERT_EQ(chmod(folder.path().c_str(), 01777), 0);
  link_of(kNobody, folder, targets.file("passwd"), "vok.prf");
  link_of(kNobody, folder, targets.file("shadow"), "vok.hst");
  link_of(kNobody, folder, targets.file("profile"), "session.log");
  folder.write("t.sym", "");
  VokOptions options;
  options.working_directory = folder.path();
  options.arguments = {"--log", folder.file("session.log")};
  VokSession vok(options);
  ASSERT_TRUE(vok.wait_for_text("can't be written: another user's")) << vok.screen_text();
  vok.type(" ");
  ASSERT_TRUE(vok.wait_for_text(kSymbolicModeHelpLine)) << vok.screen_text();
  vok.type("tod ff\r");
  ASSERT_TRUE(vok.wait_for_text("= 255")) << vok.screen_text();
  vok.type("\x18");
  ASSERT_EQ(vok.wait_exit(), 0);
  EXPECT_NE(vok.screen_text().find("vok.prf in this folder could not be written (another "
                                   "user's link)."),
            std::string::npos)
      << vok.screen_text();
  EXPECT_NE(vok.screen_text().find("vok.hst not written (another user's link)."), std::string::npos)
      << vok.screen_text();
  for (const char* name : {"passwd", "shadow", "profile"}) {
    EXPECT_EQ(targets.read(name), "old\n") << name;
  }
  for (const char* name : {"vok.prf", "vok.hst", "session.log"}) {
    struct stat entry;
    ASSERT_EQ(lstat(folder.file(name).c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode)) << name;
  }
}

// The usual way to turn the history off: vok.hst a link of the user's own to a null
// device (a node of the test's, never the machine's). The node stays a node.
TEST(FileKinds, AHistoryLinkedToANullDeviceLeavesTheDeviceAsItIs) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  TempFolder folder;
  ASSERT_EQ(mknod(folder.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(symlink(folder.file("null").c_str(), folder.file("vok.hst").c_str()), 0);
  folder.write("t.sym", "");
  auto vok = start_in(folder);
  ASSERT_TRUE(vok->wait_for_text(kSymbolicModeHelpLine)) << vok->screen_text();
  vok->type("tod ff\r");
  ASSERT_TRUE(vok->wait_for_text("= 255")) << vok->screen_text();
  vok->type("\x18");
  ASSERT_EQ(vok->wait_exit(), 0);
  EXPECT_EQ(vok->screen_text().find("NOT kept"), std::string::npos) << vok->screen_text();
  struct stat node;
  ASSERT_EQ(lstat(folder.file("null").c_str(), &node), 0);
  EXPECT_TRUE(S_ISCHR(node.st_mode));
}
