// The real program on a network serial port (VOK_COM1=tcp:HOST:PORT): against a
// listening socket of the test's own, and against ser2net bridging to the simulated EVM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/link_lines.h"
#include "gtest/gtest.h"
#include "platform/tcp_test_listener.h"
#include "support/demo_program_steps.h"
#include "support/detached_process.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/help_lines.h"
#include "support/mode_steps.h"
#include "support/monitor_session.h"
#include "support/temp_folder.h"
#include "support/text_count.h"

namespace {

// A folder with the example program and its symbols, as `make demo` sets one up.
struct ExampleFolder {
  ExampleFolder() {
    for (const char* name : {"t.mot", "t.sym"})
      std::filesystem::copy_file(std::string(VOK_SOURCE_DIR) + "/examples/" + name,
                                 folder.file(name));
  }
  VokOptions options(const std::string& port) const {
    VokOptions o;
    o.working_directory = folder.path();
    o.evm_port = false;
    o.environment["VOK_COM1"] = port;
    o.arguments = {"--sym"};  // the demo's steps look for the symbols
    return o;
  }
  TempFolder folder;
};

TEST(NetworkSerial, ASessionOverTcpSurvivesTheServerDroppingTheConnection) {
  ExampleFolder f;
  TcpTestListener server;
  VokSession vok(f.options(server.name()));
  ASSERT_TRUE(server.accept_one());
  ASSERT_TRUE(vok.wait_until([&] { return server.has_received("\r\r\n"); }))
      << "the opening CR, then CR LF";
  server.send("\r\n>");
  ASSERT_TRUE(vok.wait_for_text("$")) << "the prompt, shown as $ in symbolic mode";
  vok.type("rd\r");
  ASSERT_TRUE(vok.wait_until([&] { return server.has_received("rd\r\n"); }));

  server.hang_up();
  ASSERT_TRUE(vok.wait_for_text(lost_line(server.name()))) << vok.screen_text();
  ASSERT_TRUE(server.accept_one()) << "the program connects again";
  ASSERT_TRUE(vok.wait_until([&] { return server.has_received("\r"); }));
  server.send("\r\n>");
  ASSERT_TRUE(vok.wait_for_text(back_line(server.name()))) << vok.screen_text();
  vok.type("md 100\r");
  ASSERT_TRUE(vok.wait_until([&] { return server.has_received("md 0100\r\n"); }));
  EXPECT_EQ(server.received(), "\rmd 0100\r\n");
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

// True while some socket of this machine is trying to connect to the loopback port (a
// SYN sent and not answered), as /proc/net/tcp tells.
bool connect_under_way_to(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    size_t colon = remote.find(':');
    if (colon == std::string::npos || state != "02") continue;  // 02: SYN_SENT
    if (std::stoi(remote.substr(colon + 1), nullptr, 16) == port) return true;
  }
  return false;
}

TEST(NetworkSerial, TypedKeysAreEchoedAtOnceWhileASilentServerIsTriedAgain) {
  constexpr int kEchoBoundMs = 50;
  constexpr int kWatchMs = 4500;  // the first try a second after the loss, then more
  for (const char* host : {"127.0.0.1", "localhost"}) {
    ExampleFolder f;
    TcpTestListener server;
    std::string port_name = std::string("tcp:") + host + ":" + std::to_string(server.port());
    VokSession vok(f.options(port_name));
    ASSERT_TRUE(server.accept_one()) << host;
    ASSERT_TRUE(vok.wait_until([&] { return server.has_received("\r\r\n"); })) << host;
    ASSERT_TRUE(vok.wait_for_text(kSymbolicModeHelpLine)) << host;
    server.go_silent();
    ASSERT_TRUE(vok.wait_for_text(lost_line(port_name))) << vok.screen_text();

    int64_t longest = 0;
    int keys = 0, keys_while_connecting = 0;
    int64_t watch_end = steady_ms() + kWatchMs;
    while (steady_ms() < watch_end) {
      // A character of the command line, then the erase step, each waited for on the
      // screen; the line never fills.
      for (const char* key : {"a", "\x7f"}) {
        bool connecting = connect_under_way_to(server.port());
        size_t before = vok.output().size();
        int64_t typed = steady_ms();
        vok.type(key);
        ASSERT_TRUE(vok.wait_until([&] { return vok.output().size() > before; }, 5000))
            << host << ": no echo";
        longest = std::max(longest, steady_ms() - typed);
        ++keys;
        if (connecting) ++keys_while_connecting;
      }
    }
    std::printf(
        "%s: %d keys echoed while the server was silent, %d of them during a connect "
        "under way; the longest echo took %lld ms\n",
        host, keys, keys_while_connecting, static_cast<long long>(longest));
    EXPECT_GT(keys_while_connecting, 0) << host << ": the reconnection was tried meanwhile";
    EXPECT_LT(longest, kEchoBoundMs) << host;
    vok.type("\x18");
    EXPECT_EQ(vok.wait_exit(), 0) << host;
  }
}

// A serial server whose board another client has: it takes the connection, says so in
// one line and closes it, as evmsim does. vok tries again a second later (the doubling of
// the steps after it is followed on the fake clock through the whole loop:
// SymbolicModeTest.ABoardInUseIsTriedAtDoublingIntervalsThroughTheWholeLoopTillItsPrompt).
TEST(NetworkSerial, ABoardInUseIsSaidOnceAndTriedAgainASecondLaterUntilItsPromptComes) {
  ExampleFolder f;
  TcpTestListener server;
  VokSession vok(f.options(server.name()));
  ASSERT_TRUE(server.accept_one());
  const int64_t refused = monotonic_ms();
  server.send("BOARD IN USE BY ANOTHER CONNECTION\r\n");
  server.hang_up();
  ASSERT_TRUE(vok.wait_for_text(in_use_line(server.name(), "connection"))) << vok.screen_text();

  // The board is free: connected, but back only once its prompt has come. vok tries
  // again only after it has shown all it had to say about the refused tries, so its
  // screen is looked at once it has connected again.
  ASSERT_TRUE(server.accept_one(5000));
  EXPECT_GE(monotonic_ms() - refused, 1000 - 150) << "not before the first step's second";
  ASSERT_TRUE(vok.wait_until([&] { return server.has_received("\r"); }));
  const std::string screen = vok.screen_text();
  EXPECT_EQ(count_of(screen, in_use_line(server.name(), "connection")), 1) << screen;
  EXPECT_EQ(count_of(screen, "BOARD IN USE"), 0) << "the refusal is said in vok's words";
  EXPECT_EQ(count_of(screen, "lost;") + count_of(screen, "is back"), 0) << screen;
  EXPECT_EQ(vok.screen_row(23),
            "            exit and enter 1 or 2 as an argument after typing VOK.")
      << "the help screen's last row stands as it was";

  // The board's line end comes before its prompt: vok shows it only after anything it
  // said on connecting, and it is no prompt.
  const size_t shown = vok.output().size();
  server.send("\r\n");
  ASSERT_TRUE(vok.wait_until([&] { return vok.output().find('\n', shown) != std::string::npos; }))
      << "the board's line end is shown";
  EXPECT_EQ(count_of(vok.screen_text(), back_line(server.name())), 0) << vok.screen_text();
  server.send(">");
  ASSERT_TRUE(vok.wait_for_text(back_line(server.name()))) << vok.screen_text();
  vok.type("rd\r");
  EXPECT_TRUE(vok.wait_until([&] { return server.has_received("rd\r\n"); }))
      << "the link carries keys again";
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

// A client of the simulated board's TCP port, connected until it goes.
class BoardClient {
 public:
  explicit BoardClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 100; ++i) {
      if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        connected_ = true;
        return;
      }
      usleep(50'000);  // evmsim is still starting
      close(fd_);
      fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
  }
  ~BoardClient() { close(fd_); }
  bool connected() const { return connected_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

TEST(NetworkSerial, TheSimulatedBoardInUseBySomeoneElseIsSaidOnceAndTakenWhenFree) {
  ExampleFolder f;
  const int port = free_tcp_port();
  DetachedOptions board_options;
  board_options.program = EVMSIM_BINARY;
  board_options.arguments = {"--tcp", "127.0.0.1:" + std::to_string(port), "--baud", "9600"};
  DetachedProcess board(board_options);
  auto first = std::make_unique<BoardClient>(port);
  ASSERT_TRUE(first->connected());
  const std::string name = "tcp:127.0.0.1:" + std::to_string(port);
  VokSession vok(f.options(name));
  ASSERT_TRUE(vok.wait_for_text(in_use_line(name, "connection"))) << vok.screen_text();
  vok.type("rd\r");  // keys for a board that is not ours: the bell, nothing sent later
  ASSERT_TRUE(vok.wait_until([&] { return count_of(vok.output(), "\a") >= 1; }));
  first.reset();  // the other client leaves
  ASSERT_TRUE(vok.wait_for_text(back_line(name), 20000)) << vok.screen_text();
  const std::string screen = vok.screen_text();
  EXPECT_EQ(count_of(screen, in_use_line(name, "connection")), 1) << screen;
  EXPECT_EQ(count_of(screen, "BOARD IN USE"), 0) << screen;
  EXPECT_EQ(count_of(screen, "PC="), 0) << "the rd typed while it was in use never went";
  vok.type("rd\r");
  EXPECT_TRUE(vok.wait_for_text("PC=")) << vok.screen_text();
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

TEST(NetworkSerial, AServerThatCannotBeReachedAtStartEndsWithItsCode) {
  struct Case {
    std::string port;
    int status;
    std::string reason;
  };
  const std::string refused = "tcp:127.0.0.1:" + std::to_string(free_tcp_port());
  TcpTestListener silent;
  silent.go_silent();  // connections are never answered: the attempt's time limit ends it
  const Case cases[] = {
      {refused, 7, "connection refused"},
      {silent.name(), 8, "no answer from the serial server"},
      {"tcp:127.0.0.1", 9, "unknown host or port (the form is tcp:HOST:PORT)"},
  };
  for (const Case& c : cases) {
    ExampleFolder f;
    VokSession vok(f.options(c.port));
    EXPECT_EQ(vok.wait_exit(), c.status) << c.port;
    EXPECT_TRUE(vok.read_all_written());
    EXPECT_NE(vok.output().find("Port didn't open, code " + std::to_string(c.status) + "."),
              std::string::npos)
        << vok.output();
    EXPECT_NE(as_one_line(vok.output()).find(c.port + ": " + c.reason + "."), std::string::npos)
        << vok.output();
  }
}

// ser2net from the system, serving one serial device on a loopback port in raw mode.
class Ser2net {
 public:
  static std::string program() {
    for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
      if (access(path, X_OK) == 0) return path;
    return "";
  }
  Ser2net(const TempFolder& folder, const std::string& device)
      : config_(folder.file("ser2net.yaml")), port_(free_tcp_port()) {
    std::ofstream(config_) << "%YAML 1.1\n---\n"
                           << "connection: &evm\n"
                           << "  accepter: tcp,127.0.0.1," << port_ << "\n"
                           << "  enable: on\n"
                           << "  options:\n"
                           << "    kickolduser: true\n"
                           << "  connector: serialdev," << device << ",9600n81,local\n";
  }
  ~Ser2net() { stop(); }
  // Starts the server and waits until it listens.
  bool start() {
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execl(program().c_str(), "ser2net", "-n", "-d", "-c", config_.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 250; ++tries) {
      if (listening()) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      poll(nullptr, 0, 20);  // ser2net is listening within milliseconds of starting
    }
    return false;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string name() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

 private:
  // True when /proc/net/tcp shows a listening socket on 127.0.0.1 at the port.
  bool listening() const {
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port_);
    std::ifstream in("/proc/net/tcp");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (local == wanted && state == "0A") return true;
    }
    return false;
  }
  std::string config_;
  int port_;
  pid_t pid_ = -1;
};

TEST(NetworkSerial, DownloadAndMemoryCommandsThroughSer2netAndItsRestart) {
  if (Ser2net::program().empty()) GTEST_SKIP() << "ser2net is not installed";
  ExampleFolder f;
  EvmsimRunner board(f.folder.path());
  ASSERT_TRUE(board.ready());
  Ser2net server(f.folder, board.link());
  ASSERT_TRUE(server.start());
  VokSession vok(f.options(server.name()));
  ASSERT_TRUE(vok.wait_for_text(kSymbolicModeHelpLine));
  ASSERT_TRUE(vok.wait_for_text("$")) << "the monitor's prompt, shown as $";

  ASSERT_TRUE(run_demo_program_steps(vok));

  server.stop();
  ASSERT_TRUE(vok.wait_for_text(lost_line(server.name()))) << vok.screen_text();
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(vok.wait_for_text(back_line(server.name()), 4000)) << vok.screen_text();
  int registers_before = count_of(vok.output(), "PC=");
  vok.type("rd\r");
  ASSERT_TRUE(vok.wait_until([&] { return count_of(vok.output(), "PC=") > registers_before; }))
      << vok.screen_text();
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

// With standard input not a terminal (vok </dev/null, a script), a host named by its name
// is looked up and reached all the same, and a host that does not exist is code 9.
TEST(NetworkSerial, AHostByNameIsReachedAndAnUnknownOneIsCodeNineWithInputFromDevNull) {
  const int port = free_tcp_port();
  DetachedOptions board_options;
  board_options.program = EVMSIM_BINARY;
  board_options.arguments = {"--tcp", "127.0.0.1:" + std::to_string(port), "--baud", "0"};
  DetachedProcess board(board_options);
  ASSERT_TRUE(BoardClient(port).connected()) << "evmsim listens";
  struct Case {
    std::string port;
    int status;
    std::string said;  // on standard output (the screen), or "" for no failure
  };
  const Case cases[] = {
      {"tcp:localhost:" + std::to_string(port), 0, ""},
      {"tcp:nohost.invalid:1", 9, "Port didn't open, code 9."},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    DetachedOptions o;
    o.arguments = {c.port};
    o.working_directory = folder.path();
    DetachedProcess vok(o);  // standard input from /dev/null: it ends at once once open
    EXPECT_EQ(vok.wait_exit(), c.status) << c.port << "\n" << vok.err();
    if (c.said.empty()) {
      EXPECT_EQ(vok.out().find("Port didn't open"), std::string::npos) << vok.out();
      EXPECT_NE(vok.out().find("Thank you for using VOK."), std::string::npos) << vok.out();
    } else {
      EXPECT_NE(vok.out().find(c.said), std::string::npos) << vok.out();
      EXPECT_EQ(vok.err(),
                "vok: " + c.port + ": unknown host or port (the form is tcp:HOST:PORT)\n");
    }
  }
}

}  // namespace
