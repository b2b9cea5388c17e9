// Saves in child processes: one killed at any moment leaves the settings file whole, old
// or new; one that may not write leaves everything as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "forms/breakpoint_rows.h"
#include "forms/breakpoint_table.h"
#include "gtest/gtest.h"
#include "settings/settings_file.h"
#include "support/fake_seams.h"
#include "support/temp_folder.h"
#include "terminal/link/program_state.h"
#include "terminal/program_reset.h"

namespace {

const std::string kHeader = "Data File for VOK - Zavex, Inc.\r\n";

std::vector<std::string> files() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  return names;
}

// Runs body in a child process that cannot write to the current directory (the child
// gives up root first, since root writes anywhere); returns the child's exit status.
int in_child_without_write_access(void (*body)()) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SettingsFile, AReadOnlyDirectoryChangesNothingAndShowsNothing) {
  FakeSeams fakes;
  TempFolder directory(TempFolder::kWorkInIt);
  const std::string old_file = kHeader + "load,old.mot\r\n";
  directory.write("vok.prf", old_file);
  ::chmod("vok.prf", 0444);
  ASSERT_EQ(::chmod(".", 0555), 0);
  int status = in_child_without_write_access([] {
    std::strcpy(load_file_name, "new.mot");
    settings_save();
    // The child's console is its copy of the fake: nothing may have been written to it.
    ::_exit(FakeSeams::active->console.text().empty() ? 0 : 3);
  });
  ::chmod(".", 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(directory.read("vok.prf"), old_file);
  EXPECT_EQ(files(), std::vector<std::string>{"vok.prf"});
}

// Saves in a loop, alternating two states, until killed; reports each finished save on
// `done`.
[[noreturn]] void save_forever(int done) {
  for (unsigned n = 0;; ++n) {
    reset_program_state();
    if (n % 2) {
      std::strcpy(load_file_name, std::string(200, 'b').c_str());
      for (int i = 0; i < kBreakpointRows; ++i) set_row(i, std::string(120, 'e'), "1234", "1");
    }
    settings_save();
    (void)!::write(done, "s", 1);
  }
}

TEST(SettingsFile, AKilledSaveNeverLeavesATruncatedFile) {
  FakeSeams fakes;
  TempFolder directory(TempFolder::kWorkInIt);
  // The two files the child writes.
  settings_save();
  const std::string small = directory.read("vok.prf");
  std::strcpy(load_file_name, std::string(200, 'b').c_str());
  for (int i = 0; i < kBreakpointRows; ++i) set_row(i, std::string(120, 'e'), "1234", "1");
  settings_save();
  const std::string large = directory.read("vok.prf");
  ASSERT_NE(small, large);

  std::mt19937 random(20240611);
  for (int trial = 0; trial < 40; ++trial) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    ::fcntl(done[1], F_SETFL, O_NONBLOCK);  // a full pipe must not stop the saves
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(done[0]);
      save_forever(done[1]);
    }
    ::close(done[1]);
    char byte;
    ASSERT_EQ(::read(done[0], &byte, 1), 1) << "the child finished a first save";
    // Read the file while the child goes on saving, a random number of times, so that
    // the kill falls at a different point of a save in every trial.
    int reads = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < reads; ++i) {
      std::string seen = directory.read("vok.prf");
      ASSERT_TRUE(seen == small || seen == large) << "a reader saw a partial file";
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(done[0]);
    std::string left = directory.read("vok.prf");
    ASSERT_TRUE(left == small || left == large) << "trial " << trial << ": " << left.size();
  }
}

}  // namespace
