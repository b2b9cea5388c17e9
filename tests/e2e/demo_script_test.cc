// The demo as `make demo` runs it: scripts/demo on a terminal, vok in front and the
// simulated board behind it in a session of its own.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/temp_folder.h"

namespace {

struct ProcessInfo {
  pid_t pid = -1;
  pid_t session = -1;
};

// What /proc/PID/stat says of pid's parent and session; -1 fields when it is gone.
bool read_stat(pid_t pid, std::string* name, pid_t* parent, pid_t* session, char* state) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  *name = text.substr(open + 1, close - open - 1);
  pid_t group = -1;
  return std::sscanf(text.c_str() + close + 1, " %c %d %d %d", state, parent, &group, session) == 4;
}

// The live child called `name` of parent, from /proc.
ProcessInfo child_named(pid_t parent, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string file = entry.path().filename().string();
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(file);
    std::string comm;
    pid_t its_parent = -1, session = -1;
    char state = 0;
    if (read_stat(pid, &comm, &its_parent, &session, &state) && its_parent == parent &&
        comm == name && state != 'Z') {
      return {pid, session};
    }
  }
  return {};
}

bool gone(pid_t pid) {
  std::string name;
  pid_t parent = -1, session = -1;
  char state = 0;
  return !read_stat(pid, &name, &parent, &session, &state) || state == 'Z';
}

TEST(DemoScript, BreaksMeantForVokLeaveTheBoardRunningAndTheBoardEndsWithVok) {
  TempFolder demo;
  VokOptions options;
  options.program = VOK_SOURCE_DIR "/scripts/demo";
  options.arguments = {std::filesystem::path(VOK_BINARY).parent_path().string()};
  options.evm_port = false;
  options.environment["DEMO_DIR"] = demo.path();
  VokSession vok(options);
  ASSERT_TRUE(vok.wait_for_text("CNTL_X Exits This Program.", 10000)) << vok.output();
  ASSERT_TRUE(vok.wait_for_text("$")) << "the board's prompt, shown as $\n" << vok.screen_text();
  ProcessInfo board;
  ASSERT_TRUE(vok.wait_until([&] { return (board = child_named(vok.pid(), "evmsim")).pid > 0; }));
  EXPECT_NE(board.session, getsid(vok.pid())) << "the board has a session of its own";

  // Ctrl-C as vok reads it, and SIGINT to the terminal's foreground group, as the
  // terminal sends it while a viewer or shell started from vok has the keyboard.
  vok.type("\x03");
  pid_t foreground = tcgetpgrp(vok.screen_pty().master());
  ASSERT_GT(foreground, 0);
  kill(-foreground, SIGINT);
  vok.type("rd\r");
  ASSERT_TRUE(vok.wait_for_text("PC=0100", 10000)) << "the board still answers\n"
                                                   << vok.screen_text();
  EXPECT_TRUE(vok.wait_for_text("PC=0100 <start> A=00 X=00 SP=00FF CC=E8\n  t.asm:21  START:  rsp"))
      << "the demo's listing is loaded: the source line below the registers\n"
      << vok.screen_text();
  EXPECT_FALSE(gone(board.pid));

  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(10000), 0);
  EXPECT_TRUE(vok.wait_until([&] { return gone(board.pid); })) << "the board ends with vok";
}

}  // namespace
