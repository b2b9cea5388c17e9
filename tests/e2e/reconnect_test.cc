// The real program with its EVM behind a device name that goes away and comes back, as a
// USB serial adapter does when it is pulled out and plugged in again.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "e2e/link_lines.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/example_files.h"
#include "support/help_lines.h"
#include "support/mode_steps.h"
#include "support/temp_folder.h"
#include "support/text_count.h"

namespace {

int64_t now_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// The EVM's end of a pseudo-terminal whose slave is reached through a symbolic link.
// Unplugging closes the pseudo-terminal (the program's reads fail with EIO) and removes
// the link; plugging in makes a new pseudo-terminal and points the link at it.
class PluggableEvm {
 public:
  explicit PluggableEvm(std::string link) : link_(std::move(link)) { plug_in(); }
  ~PluggableEvm() { unlink(link_.c_str()); }

  void plug_in() {
    pty_ = std::make_unique<PseudoTerminal>();
    pty_->hold_slave_raw();
    std::string staged = link_ + ".new";
    unlink(staged.c_str());
    EXPECT_EQ(symlink(pty_->slave_path().c_str(), staged.c_str()), 0);
    EXPECT_EQ(rename(staged.c_str(), link_.c_str()), 0);
    received_.clear();
  }
  void unplug() {
    unlink(link_.c_str());
    pty_.reset();
  }
  // What the program sent to this pseudo-terminal since it was plugged in.
  const std::string& received() {
    char buffer[4096];
    ssize_t n;
    while (pty_ && (n = read(pty_->master(), buffer, sizeof buffer)) > 0)
      received_.append(buffer, static_cast<size_t>(n));
    return received_;
  }
  bool has_received(const std::string& bytes) {
    return received().find(bytes) != std::string::npos;
  }
  // Bytes from the board to the program.
  void send(const std::string& bytes) {
    if (!pty_) return;
    EXPECT_EQ(write(pty_->master(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  const std::string& link() const { return link_; }

 private:
  std::string link_;
  std::unique_ptr<PseudoTerminal> pty_;
  std::string received_;
};

// Processor time the process has used, in milliseconds (user and system).
int64_t cpu_time_ms(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks; the fields are counted after its ')'.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  int64_t ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stoll(field);
  }
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

struct ReconnectFixture {
  ReconnectFixture() {
    for (const char* name : {"t.mot", "t.sym"}) folder.write(name, example_file(name));
    VokOptions options = options_on_port(folder.path(), evm.link());
    options.environment["VOK_SHELL"] = folder.file("shell");
    vok = std::make_unique<VokSession>(options);
  }
  // Waits for the opening of the link in the mode wanted: the mode's help screen drawn
  // to its last line and the mode loop's line end on the line.
  void start(bool native) {
    ASSERT_TRUE(vok->wait_for_text(kSymbolicModeHelpLine));
    if (native) {
      vok->type("\x0e");
      ASSERT_TRUE(vok->wait_for_text(kNativeModeHelpLine));
    }
    ASSERT_TRUE(
        vok->wait_until([&] { return evm.has_received(native ? "\r\r\n\r\n" : "\r\r\n"); }));
    ASSERT_TRUE(vok->wait_for_text(kHelpScreenLastLine)) << vok->screen_text();
  }
  void unplug() {
    evm.unplug();
    ASSERT_TRUE(vok->wait_for_text(lost_line(evm.link()))) << vok->screen_text();
  }
  // Plugs the device in again and waits for the program to take it (its CR); returns how
  // long that took. The board answers with its line end, then its prompt, and only then
  // is the link back: vok shows the line end after anything it said on taking the
  // device, so once it is shown the link must not have been said to be back.
  int64_t plug_in() {
    int64_t start = now_ms();
    evm.plug_in();
    EXPECT_TRUE(vok->wait_until([&] { return evm.has_received("\r"); }, 4000));
    int64_t took = now_ms() - start;
    const size_t shown = vok->output().size();
    evm.send("\r\n");
    EXPECT_TRUE(vok->wait_until([&] {
      return vok->output().find('\n', shown) != std::string::npos;
    })) << "the board's line end is shown";
    EXPECT_EQ(count_of(vok->screen_text(), back_line(evm.link())), 0)
        << "not back before the board has answered";
    evm.send(">");
    EXPECT_TRUE(vok->wait_for_text(back_line(evm.link()), 4000)) << vok->screen_text();
    return took;
  }
  TempFolder folder;
  PluggableEvm evm{folder.file("evm")};
  std::unique_ptr<VokSession> vok;
};

TEST(Reconnect, NativeModeWaitsIdleWhileTheDeviceIsGoneAndGoesOnWhenItIsBack) {
  ReconnectFixture f;
  f.start(true);
  f.vok->type("ab");
  ASSERT_TRUE(f.vok->wait_until([&] { return f.evm.has_received("ab"); }));
  f.unplug();
  std::string shown_before = f.vok->screen_text();

  // Ten seconds without the device: the program sleeps in poll between its tries.
  size_t output_before = f.vok->output().size();
  int64_t cpu_before = cpu_time_ms(f.vok->pid());
  int64_t window_end = now_ms() + 10'000;
  f.vok->wait_until([&] { return now_ms() >= window_end; }, 11'000);
  int64_t cpu_used = cpu_time_ms(f.vok->pid()) - cpu_before;
  testing::Test::RecordProperty("cpu_ms_over_10_s", static_cast<int>(cpu_used));
  EXPECT_LT(cpu_used, 100) << "more than 1% of one core over 10 s";
  EXPECT_EQ(f.vok->output().size(), output_before) << "nothing shown while waiting";
  EXPECT_TRUE(f.vok->running());

  f.vok->type("xyz");
  ASSERT_TRUE(f.vok->wait_until([&] { return count_of(f.vok->output(), "\a") >= 3; }))
      << "each key meant for the EVM rings the bell";
  EXPECT_EQ(f.vok->screen_text(), shown_before) << "the screen is kept as it was";

  int64_t took = f.plug_in();
  EXPECT_LT(took, 2500) << "the device is tried about once a second";
  f.vok->type("q");
  ASSERT_TRUE(f.vok->wait_until([&] { return f.evm.has_received("q"); }));
  EXPECT_EQ(f.evm.received(), "\rq") << "the keys struck while it was gone are not sent";
  EXPECT_EQ(count_of(f.vok->screen_text(), "lost; retrying"), 1);
  f.vok->type("\x18");
  EXPECT_EQ(f.vok->wait_exit(), 0);
}

TEST(Reconnect, SymbolicModeDropsCommandsWhileGoneAndTypesAgainWhenBack) {
  ReconnectFixture f;
  f.start(false);
  f.vok->type("rd\r");
  ASSERT_TRUE(f.vok->wait_until([&] { return f.evm.has_received("rd\r\n"); }));
  f.unplug();

  f.vok->type("rd\r");
  ASSERT_TRUE(f.vok->wait_until([&] { return count_of(f.vok->output(), "\a") >= 1; }));
  EXPECT_TRUE(f.vok->wait_for_text("The link to the board is down: the line was not sent."))
      << "Enter says, in one line, that the line did not go\n"
      << f.vok->screen_text();
  f.vok->type("toh 10\r");
  EXPECT_TRUE(f.vok->wait_for_text("toh 10 = 0000:000A"))
      << "a command of the PC's own still works";
  EXPECT_EQ(count_of(f.vok->output(), "the line was not sent"), 1) << "toh sent nothing";
  int64_t asked = now_ms();
  f.vok->type("fdat 100\r");
  ASSERT_TRUE(f.vok->wait_for_text("No answer from the EVM.")) << f.vok->screen_text();
  EXPECT_LT(now_ms() - asked, 2000) << "a wait on a lost link ends at once";
  f.vok->type(" ");     // the message waits for a key
  f.vok->type("\x14");  // CNTL_T
  ASSERT_TRUE(f.vok->wait_for_text("The EVM is not taking data")) << f.vok->screen_text();
  f.vok->type(" ");

  f.plug_in();
  f.vok->type("rd\r");
  ASSERT_TRUE(f.vok->wait_until([&] { return f.evm.has_received("rd\r\n"); }));
  EXPECT_EQ(f.evm.received().find("fdat"), std::string::npos);
  EXPECT_EQ(f.evm.received().find("load"), std::string::npos) << "no download went out later";
  EXPECT_EQ(f.evm.received().substr(0, 1), "\r");
  f.vok->type("\x18");
  EXPECT_EQ(f.vok->wait_exit(), 0);
}

TEST(Reconnect, ADeviceMissingAfterTheShellIsALostLinkNotTheEnd) {
  ReconnectFixture f;
  f.folder.write("shell", "#!/bin/sh\nrm -f '" + f.evm.link() + "'\n");
  chmod(f.folder.file("shell").c_str(), 0755);
  f.start(true);
  f.vok->type("\x04");  // CNTL_D: the shell removes the device's name
  ASSERT_TRUE(f.vok->wait_for_text(lost_line(f.evm.link()))) << f.vok->screen_text();
  EXPECT_TRUE(f.vok->wait_for_text(kNativeModeHelpLine)) << "the help screen is back";
  EXPECT_TRUE(f.vok->running());
  f.plug_in();
  f.vok->type("q");
  ASSERT_TRUE(f.vok->wait_until([&] { return f.evm.has_received("q"); }));
  EXPECT_EQ(f.evm.received(), "\rq");
  f.vok->type("\x18");
  EXPECT_EQ(f.vok->wait_exit(), 0);
}

}  // namespace
