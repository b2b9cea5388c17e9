// The port beside the serial programs people already run: the UUCP lock files that
// minicom and its kind honour, a device named as users name it, and why a port did not
// open on standard error, where scripts look.
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "platform/uucp_lock.h"
#include "support/detached_process.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/mode_steps.h"
#include "support/temp_folder.h"
#include "support/test_lock_folder.h"

namespace {

// The machine's lock folder, where minicom looks; the other tests' vok locks in the
// test's own (support/test_lock_folder.h).
constexpr char kLockFolder[] = "/var/lock";

std::string pid_text(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(pid));
  return text;
}

std::string read_file(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "";
  std::string text;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// The lock file in folder of a device (links followed), as minicom names it.
std::string lock_of(const std::string& folder, const std::string& device) {
  char resolved[PATH_MAX];
  if (!realpath(device.c_str(), resolved)) return "";
  return folder + "/LCK.." + uucp_lock_name(resolved);
}

// The EVM's pseudo-terminal, with a link to it in a folder of the test's own (named for
// the test's process, since a link's lock file is named for the link alone), and the
// lock files that name them in locks removed however the test ends, vok killed or not.
struct LockedPort {
  explicit LockedPort(std::string lock_folder = test_lock_folder())
      : link("evm" + std::to_string(getpid())), locks(std::move(lock_folder)) {
    evm.hold_slave_raw();
    std::filesystem::create_symlink(evm.slave_path(), folder.file(link));
    folder.write("t.sym", "START 0100\n");
  }
  ~LockedPort() {
    std::remove(device_lock().c_str());
    std::remove(link_lock().c_str());
  }
  std::string device_lock() const { return lock_of(locks, evm.slave_path()); }
  std::string link_lock() const { return locks + "/LCK.." + link; }
  VokOptions vok_on(const std::string& port) const {
    VokOptions options = options_on_port(folder.path(), "/dev/vok-not-this-one");
    options.arguments = {port};
    options.environment["VOK_LOCK_FOLDER"] = locks;
    return options;
  }
  std::string link;
  std::string locks;
  PseudoTerminal evm;
  TempFolder folder;
};

// This process's command name, as the kernel keeps it (at most 15 bytes).
std::string own_command_name() {
  std::string name = read_file("/proc/self/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

bool lock_folder_usable() { return access(kLockFolder, W_OK) == 0; }

TEST(PortLocks, ALiveLockRefusesThePortAndVoksOwnGoesOnEveryWayOutOrIsTakenOverWhenStale) {
  LockedPort port;
  // A lock of a live process (this test) that vok must honour.
  std::string holder = pid_text(getpid());
  FILE* lock = std::fopen(port.device_lock().c_str(), "w");
  ASSERT_NE(lock, nullptr);
  std::fputs(holder.c_str(), lock);
  std::fclose(lock);
  {
    VokSession vok(port.vok_on(port.evm.slave_path()));
    EXPECT_EQ(vok.wait_exit(), 4);
    ASSERT_TRUE(vok.read_all_written());
    // The holder is this test's own process: it is named by its command name.
    const std::string reason = "in use by " + own_command_name() + " (process " +
                               std::to_string(getpid()) + ", lock file " + port.device_lock() + ")";
    EXPECT_NE(as_one_line(vok.output()).find("vok: " + port.evm.slave_path() + ": " + reason),
              std::string::npos)
        << vok.output();
    EXPECT_EQ(read_file(port.device_lock()), holder) << "another's lock is left alone";
  }
  std::filesystem::remove(port.device_lock());

  // vok's own lock file, under the name of the device its link leads to, goes on every
  // way out.
  struct WayOut {
    const char* why;
    int signal_number;  // 0: CNTL_X
    int status;
  } ways[] = {
      {"CNTL_X", 0, 0},
      {"SIGTERM", SIGTERM, 0},
      {"SIGHUP", SIGHUP, 0},
      {"a crash", SIGSEGV, 128 + SIGSEGV},
  };
  for (const WayOut& way : ways) {
    VokSession vok(port.vok_on(port.link));
    ASSERT_TRUE(reach_symbolic_mode(vok)) << way.why;
    EXPECT_EQ(read_file(port.device_lock()), pid_text(vok.pid())) << way.why;
    if (way.signal_number == 0) {
      vok.type("\x18");
    } else {
      vok.send_signal(way.signal_number);
    }
    EXPECT_EQ(vok.wait_exit(10000), way.status) << way.why;
    EXPECT_FALSE(std::filesystem::exists(port.device_lock())) << way.why;
  }

  // kill -9 leaves the files behind: stale, and taken over by the next vok.
  pid_t killed = -1;
  {
    VokSession vok(port.vok_on(port.link));
    ASSERT_TRUE(reach_symbolic_mode(vok));
    killed = vok.pid();
    vok.send_signal(SIGKILL);
    EXPECT_EQ(vok.wait_exit(), 128 + SIGKILL);
  }
  EXPECT_EQ(read_file(port.device_lock()), pid_text(killed));
  VokSession next(port.vok_on(port.link));
  ASSERT_TRUE(reach_symbolic_mode(next)) << next.screen_text();
  EXPECT_EQ(read_file(port.device_lock()), pid_text(next.pid()));
  next.type("\x18");
  EXPECT_EQ(next.wait_exit(), 0);
  EXPECT_FALSE(std::filesystem::exists(port.device_lock()));
}

// Anyone may put a FIFO (or a folder, or a device) where a lock file goes: vok never
// opens it, and refuses the port at once, naming it. The test's port is its own, so its
// lock file's name is the test's alone; the fixture removes what the test made there.
TEST(PortLocks, WhatIsNoFileWhereTheLockGoesRefusesThePortWithoutHanging) {
  if (!lock_folder_usable()) GTEST_SKIP() << kLockFolder << " cannot be written here";
  const struct {
    bool link_name;  // under the link's name rather than the device's
    const char* kind;
  } cases[] = {{false, "a FIFO"}, {true, "a FIFO"}, {false, "a folder"}, {false, "a device"}};
  for (const auto& c : cases) {
    LockedPort port;
    const std::string file = c.link_name ? port.link_lock() : port.device_lock();
    const std::string kind = c.kind;
    // A lock left there by a program killed before names the port the test holds now.
    std::filesystem::remove(file);
    int made = kind == "a FIFO"     ? mkfifo(file.c_str(), 0666)
               : kind == "a folder" ? mkdir(file.c_str(), 0755)
                                    : mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3));
    ASSERT_EQ(made, 0) << kind;
    VokSession vok(port.vok_on(port.link));
    EXPECT_EQ(vok.wait_exit(10000), 4) << kind << vok.screen_text();
    ASSERT_TRUE(vok.read_all_written());
    EXPECT_NE(
        as_one_line(vok.output())
            .find(std::string("refused: its lock file ").append(file).append(" is ").append(kind)),
        std::string::npos)
        << vok.output();
  }
}

std::string minicom_program() {
  for (const char* path : {"/usr/bin/minicom", "/usr/local/bin/minicom"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// minicom on device, in a terminal of its own, with a home of its own (no personal
// setup).
VokOptions minicom_on(const std::string& device, const TempFolder& home) {
  VokOptions options;
  options.program = minicom_program();
  options.arguments = {"-D", device};
  options.evm_port = false;
  options.working_directory = home.path();
  options.environment["HOME"] = home.path();
  options.environment["TERM"] = "xterm";
  return options;
}

TEST(PortLocks, MinicomAndVokKeepOutOfEachOthersPort) {
  if (minicom_program().empty()) {
    if (std::getenv("VOK_CI"))
      FAIL() << "minicom is missing: scripts/install-deps neighbours installs it";
    GTEST_SKIP() << "minicom is not installed";
  }
  if (!lock_folder_usable()) GTEST_SKIP() << kLockFolder << " cannot be written here";
  LockedPort port(kLockFolder);
  TempFolder home;
  // minicom given the device, and given the link: its lock file is named for what it was
  // given.
  for (const std::string& given : {port.evm.slave_path(), port.folder.file(port.link)}) {
    const std::string lock = given == port.evm.slave_path() ? port.device_lock() : port.link_lock();
    VokSession minicom(minicom_on(given, home));
    ASSERT_TRUE(minicom.wait_until([&] { return read_file(lock) == pid_text(minicom.pid()); }))
        << given << "\n"
        << minicom.screen_text();
    VokOptions options = port.vok_on(port.link);
    options.rows = 24;
    VokSession vok(options);
    EXPECT_EQ(vok.wait_exit(), 4) << vok.screen_text();
    ASSERT_TRUE(vok.read_all_written());
    const std::string reason =
        "in use by minicom (process " + std::to_string(minicom.pid()) + ", lock file " + lock + ")";
    EXPECT_NE(as_one_line(vok.output()).find(reason), std::string::npos) << vok.output();
    // On the 80-column screen the message, and its copy on standard error after the
    // screen has gone, break between words only: the rows joined with blanks give both
    // back whole.
    std::string rows;
    for (int row = 1; row <= 24; ++row) rows += vok.screen_row(row) + " ";
    const size_t first = rows.find(reason);
    EXPECT_NE(first, std::string::npos) << vok.screen_text();
    EXPECT_NE(rows.find("vok: ./" + port.link + ": " + reason, first + 1), std::string::npos)
        << vok.screen_text();
    minicom.send_signal(SIGTERM);
    minicom.wait_exit();
  }
  // Its lock may be left behind by the signal: stale, then, for the vok that comes next.
  VokSession vok(port.vok_on(port.link));
  ASSERT_TRUE(reach_symbolic_mode(vok)) << vok.screen_text();
  const std::string device = port.evm.slave_path();
  {
    VokSession minicom(minicom_on(device, home));
    EXPECT_TRUE(minicom.wait_for_text("Device " + device + " is locked.")) << minicom.screen_text();
    EXPECT_NE(minicom.wait_exit(), -1) << "minicom gives up";
  }
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

TEST(PortNames, AWordNamesALinkHereOrADeviceInDevAndOneThatNamesNoneIsAFaultOfTheArguments) {
  TempFolder folder;
  folder.write("t.sym", "START 0100\n");
  EvmsimRunner board(folder.path());
  ASSERT_TRUE(board.ready());
  ASSERT_EQ(std::filesystem::path(board.link()).parent_path(), folder.path());
  const std::string name = std::filesystem::path(board.link()).filename();
  VokOptions options = options_on_port(folder.path(), "/dev/vok-not-this-one");
  options.arguments = {name};
  VokSession vok(options);
  ASSERT_TRUE(vok.wait_for_text("$")) << "the board's prompt\n" << vok.screen_text();
  EXPECT_EQ(vok.screen_row(22),
            "            Comm Port is ./" + name + ":  If you want a different port,");
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);

  TempFolder scratch;
  scratch.write("t.vok", "rd\n");
  DetachedOptions batch;
  batch.arguments = {"--batch", scratch.file("t.vok"), "ttyZZ9"};
  batch.environment["VOK_COM1"] = "/dev/vok-missing";
  batch.working_directory = scratch.path();
  DetachedProcess run(batch);
  EXPECT_EQ(run.wait_exit(), 2) << "not COM1's device in its place";
  EXPECT_EQ(run.err(),
            "vok: 'ttyZZ9' is no batch file (no such file) and no device (neither ./ttyZZ9 nor "
            "/dev/ttyZZ9 is one)\nUsage: vok [OPTIONS] [PORT]\n");
}

TEST(PortFailures, AMissingDeviceIsToldOnStandardErrorWithTheStatusOfEachMode) {
  TempFolder scratch;
  scratch.write("t.sym", "START 0100\n");
  scratch.write("t.vok", "rd\n");
  // A word that names no device ends as a path that does not open does: not COM1's
  // device in its place, and both places it was looked for are named.
  const struct {
    const char* port;
    std::string reason;
  } ports[] = {
      {"/dev/nonexistent", "vok: /dev/nonexistent: no such device\r\n"},
      {"ttyVOKNONE",
       "vok: ttyVOKNONE: no such device: neither ./ttyVOKNONE nor /dev/ttyVOKNONE "
       "is one\r\n"},
  };
  for (const auto& p : ports) {
    VokOptions options = options_on_port(scratch.path(), "/dev/vok-not-this-one");
    options.arguments = {p.port};
    VokSession vok(options);
    EXPECT_EQ(vok.wait_exit(), 2) << p.port << ": the port-open code, as ever";
    ASSERT_TRUE(vok.read_all_written());
    EXPECT_TRUE(same_terminal_mode(vok.terminal_mode(), vok.initial_mode()));
    // Broken between words on this terminal's standard error: read as one line.
    const std::string out = as_one_line(vok.output());
    const std::string reason = as_one_line(p.reason);
    size_t last = out.rfind(reason);
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_GT(last, out.find("Port didn't open, code 2.")) << "after the screen's message";
    EXPECT_EQ(last + reason.size(), out.size()) << "the last thing written";
  }

  DetachedOptions batch;
  batch.arguments = {"--batch", "t.vok", "/dev/nonexistent"};
  batch.working_directory = scratch.path();
  DetachedProcess run(batch);
  EXPECT_EQ(run.wait_exit(), 2) << "a PORT that names no device is a fault of the arguments";
  EXPECT_EQ(run.err(),
            "vok: '/dev/nonexistent' is no batch file (no such file) and no device\n"
            "Usage: vok [OPTIONS] [PORT]\n");
  EXPECT_EQ(run.out().find("Port didn't open"), std::string::npos)
      << "the session's output holds no failure: " << run.out();
}

}  // namespace
