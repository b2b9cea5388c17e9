// `make install` and `make uninstall` as a user runs them: the programs, the manual pages,
// vok.doc, the examples and the bash completion under the prefix, a vok that finds its
// manual there, the completion found by bash-completion, and an uninstall that leaves the
// folders as they were. One build folder beside the tests' own serves every test of the
// file, from one run to the next: each install only builds again what the prefix
// changes. A test holds a lock on it from start to end, so tests run side by side take
// turns and each uninstall meets its own install's record.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/help_lines.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Every path under root with its kind and, for a file, its size and a hash of its bytes:
// two listings are equal when nothing was added, removed or changed.
std::set<std::string> listing(const std::string& root) {
  std::set<std::string> entries;
  if (!fs::exists(root)) return entries;
  entries.insert(". (the folder itself)");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      entries.insert(name + " -> " + fs::read_symlink(entry.path()).string());
    } else if (entry.is_directory()) {
      entries.insert(name + "/");
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string bytes(std::istreambuf_iterator<char>(file), {});
      entries.insert(name + " (" + std::to_string(bytes.size()) + " bytes, hash " +
                     std::to_string(std::hash<std::string>()(bytes)) + ")");
    }
  }
  return entries;
}

// What make install puts under the prefix, besides the programs in bin.
const char* const kInstalledFiles[] = {
    "share/man/man1/vok.1",
    "share/man/man1/evmsim.1",
    "share/doc/vok/vok.doc",
    "share/bash-completion/completions/vok",
    "share/bash-completion/completions/evmsim",
};

// The build folder the tests share; no optimiser: the programs only have to run. The
// tests' own vok must not be built again under other tests' feet, so it is a folder of
// its own.
const std::string kBuild = fs::path(VOK_BINARY).parent_path() / "make-install-test";

class MakeInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("make")) GTEST_SKIP() << "make is not installed";
    fs::create_directories(kBuild);
    lock_ = open((kBuild + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock_, 0);
    ASSERT_EQ(flock(lock_, LOCK_EX), 0);
  }
  void TearDown() override {
    if (lock_ >= 0) close(lock_);  // and the lock with it
  }

  // Runs `make -C <source> target` with the shared build folder and variables; its
  // output, with status set.
  static std::string make(const std::string& target, const std::string& variables, int* status) {
    return run_shell_command("make -s -C '" VOK_SOURCE_DIR "' " + target + " BUILD='" + kBuild +
                                 "' JOBS=6 CMAKE_FLAGS='-DCMAKE_BUILD_TYPE= -DVOK_TESTS=OFF' " +
                                 variables,
                             status);
  }

 private:
  int lock_ = -1;
};

TEST_F(MakeInstall, PutsAWorkingVokUnderThePrefixThatFindsItsManual) {
  TempFolder target;
  struct Case {
    std::string variables;
    std::string root;  // where the prefix lands
  };
  const Case cases[] = {
      {"PREFIX=/opt/vok DESTDIR='" + target.file("stage") + "'", target.file("stage") + "/opt/vok"},
      {"PREFIX='" + target.file("prefix") + "'", target.file("prefix")},
  };
  for (const Case& c : cases) {
    int status = -1;
    std::string log = make("install", c.variables + " >/dev/null", &status);
    ASSERT_EQ(status, 0) << log;
    for (const char* file : {"bin/vok", "bin/evmsim"})
      EXPECT_EQ(access((c.root + "/" + file).c_str(), X_OK), 0) << c.root << "/" << file;
    for (const char* file : kInstalledFiles)
      EXPECT_TRUE(fs::is_regular_file(c.root + "/" + file)) << c.root << "/" << file;
    for (const fs::directory_entry& example : fs::directory_iterator(VOK_SOURCE_DIR "/examples")) {
      const std::string installed =
          c.root + "/share/doc/vok/examples/" + example.path().filename().string();
      EXPECT_EQ(fs::status(installed).type(), example.status().type()) << installed;
    }
    for (const char* program : {"vok", "evmsim"}) {
      EXPECT_EQ(run_shell_command("'" + c.root + "/bin/" + program + "' --version", &status),
                std::string(program) + " " VOK_VERSION "\n");
      EXPECT_EQ(status, 0) << program;
    }
  }

  // CNTL_H in a folder without vok.doc shows the installed one.
  const std::string manual = target.file("prefix") + "/share/doc/vok/vok.doc";
  target.write("viewer", "#!/bin/sh\nprintf 'viewer got %s\\n' \"$1\"\nhead -n 1 \"$1\"\n");
  chmod(target.file("viewer").c_str(), 0755);
  TempFolder elsewhere;
  VokOptions options;
  options.program = target.file("prefix") + "/bin/vok";
  options.working_directory = elsewhere.path();
  options.environment["VOK_BROWSE"] = target.file("viewer");
  VokSession vok(options);
  if (vok.wait_for_text(kStrikeAnyKey, 3000)) vok.type(" ");
  ASSERT_TRUE(vok.wait_for_text("CNTL_X Exits This Program."));
  vok.type("\x08");
  std::ifstream installed(manual);
  std::string first_line;
  std::getline(installed, first_line);
  ASSERT_FALSE(first_line.empty());
  // The path may be wider than the screen: it is looked for in what vok's terminal got.
  EXPECT_TRUE(vok.wait_until([&] {
    return vok.output().find("viewer got " + manual + "\r\n") != std::string::npos;
  })) << vok.output();
  EXPECT_TRUE(vok.wait_for_text(first_line.substr(0, 60))) << vok.screen_text();
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

TEST_F(MakeInstall, BashCompletionFindsTheInstalledCompletionOfBothPrograms) {
  const char kLoader[] = "/usr/share/bash-completion/bash_completion";
  ASSERT_TRUE(fs::exists(kLoader))
      << "bash-completion is not installed (scripts/install-deps test)";
  TempFolder prefix;
  int status = -1;
  std::string log = make("install", "PREFIX='" + prefix.path() + "' >/dev/null", &status);
  ASSERT_EQ(status, 0) << log;
  // bash-completion looks in share/bash-completion/completions of every folder of
  // XDG_DATA_DIRS (/usr/local/share and /usr/share when it is not set), by the command's
  // name, the first time the command is completed.
  const std::string shown = run_shell_command(
      "XDG_DATA_DIRS='" + prefix.path() + "/share' bash --norc --noprofile -c 'source " + kLoader +
          " && __load_completion vok && __load_completion evmsim && "
          "complete -p vok evmsim'",
      &status);
  EXPECT_EQ(status, 0) << shown;
  EXPECT_EQ(shown, "complete -F _vok vok\ncomplete -F _evmsim evmsim\n");
}

// A file the user put in a folder that make install made stays, and so do the folders
// on the way to it; everything else goes.
TEST_F(MakeInstall, UninstallKeepsWhatTheUserAddedSince) {
  TempFolder prefix;
  int status = -1;
  std::string log = make("install", "PREFIX='" + prefix.path() + "' >/dev/null", &status);
  ASSERT_EQ(status, 0) << log;
  prefix.write("share/doc/vok/examples/mine.asm", "; my own\n");
  log = make("uninstall", "", &status);
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(
      listing(prefix.path()),
      (std::set<std::string>{". (the folder itself)", "share/", "share/doc/", "share/doc/vok/",
                             "share/doc/vok/examples/",
                             "share/doc/vok/examples/mine.asm (9 bytes, hash " +
                                 std::to_string(std::hash<std::string>()("; my own\n")) + ")"}));
}

TEST_F(MakeInstall, UninstallLeavesTheFoldersAsTheyWere) {
  TempFolder target;
  struct Case {
    std::string root;  // the folder that is compared before and after
    std::string variables;
    std::function<void()> prepare;  // what the folder holds before
    std::string prefix_in_root;     // where the installation lands inside root
    const char* why;
  };
  const std::string fresh = target.file("fresh");
  const std::string used = target.file("used");
  const std::string stage = target.file("stage");
  const Case cases[] = {
      {fresh, "PREFIX='" + fresh + "/usr'", [&] { fs::create_directories(fresh); }, "usr",
       "a prefix that was not there"},
      {used, "PREFIX='" + used + "'",
       [&] {
         fs::create_directories(used + "/bin");
         fs::create_directories(used + "/share/doc/other");
         fs::create_directories(used + "/share/man");
         target.write("used/bin/other", "#!/bin/sh\n");
         target.write("used/share/doc/other/README", "another program's\n");
       },
       ".", "a prefix with folders and files of its own, some folders empty"},
      {stage, "PREFIX=/usr/local DESTDIR='" + stage + "'", [&] { fs::create_directories(stage); },
       "usr/local", "a staged installation"},
  };
  for (const Case& c : cases) {
    c.prepare();
    const std::set<std::string> before = listing(c.root);
    int status = -1;
    std::string log = make("install", c.variables + " >/dev/null", &status);
    ASSERT_EQ(status, 0) << c.why << "\n" << log;
    ASSERT_TRUE(fs::exists(c.root + "/" + c.prefix_in_root + "/bin/vok")) << c.why;
    log = make("uninstall", c.variables, &status);
    EXPECT_EQ(status, 0) << c.why << "\n" << log;
    EXPECT_EQ(listing(c.root), before) << c.why;
  }
  int status = -1;
  const std::string log = make("uninstall", "", &status);
  EXPECT_NE(status, 0) << "a second uninstall has nothing to go by";
  EXPECT_NE(log.find("Nothing to uninstall"), std::string::npos) << log;
}

}  // namespace
