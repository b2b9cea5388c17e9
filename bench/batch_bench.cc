// examples/t.vok run by vok --batch against evmsim at 9600 baud, as a CI job runs it.
// Between the two sits a relay that counts the bytes the board sends: at 10 bit times a
// byte they take bytes * 10 / 9600 s on the line, which no driver of the board can beat.
// The figure is the run's wall time beside that (the goal: within 1.1 times), the median
// of five runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_programs.h"

namespace {

constexpr double kBaud = 9600;
const char* const kExampleFiles[] = {"t.mot", "t.sym", "vok.prf", "t.vok"};

void copy_examples(const std::string& folder) {
  for (const char* name : kExampleFiles) {
    std::ifstream in(std::string(VOK_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    write_file(folder + "/" + name, text.str());
  }
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& folder) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("VOK_LOCK_FOLDER", folder.c_str(), 1);  // not the machine's /var/lock
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int open_raw(const std::string& path) {
  for (int tries = 0; tries < 500; ++tries) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      termios t;
      tcgetattr(fd, &t);
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
      return fd;
    }
    poll(nullptr, 0, 10);
  }
  return -1;
}

// Moves bytes both ways between the board's line and vok's port, counting the board's.
class Relay {
 public:
  Relay(int board, int vok) : board_(board), vok_(vok), thread_([this] { run(); }) {}
  ~Relay() {
    stop_ = true;
    thread_.join();
  }
  size_t board_bytes() const { return board_bytes_; }

 private:
  void run() {
    char buffer[4096];
    while (!stop_) {
      pollfd fds[2] = {{board_, POLLIN, 0}, {vok_, POLLIN, 0}};
      if (poll(fds, 2, 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        ssize_t n = read(board_, buffer, sizeof buffer);
        if (n > 0) {
          board_bytes_ += static_cast<size_t>(n);
          pass(vok_, buffer, static_cast<size_t>(n));
        }
      }
      if (fds[1].revents & POLLIN) {
        ssize_t n = read(vok_, buffer, sizeof buffer);
        if (n > 0) pass(board_, buffer, static_cast<size_t>(n));
      }
    }
  }
  static void pass(int fd, const char* data, size_t length) {
    while (length > 0) {
      ssize_t n = write(fd, data, length);
      if (n > 0) {
        data += n;
        length -= static_cast<size_t>(n);
      } else {
        pollfd p = {fd, POLLOUT, 0};
        poll(&p, 1, 10);
      }
    }
  }
  int board_;
  int vok_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> board_bytes_{0};
  std::thread thread_;
};

struct Run {
  double wall = 0;
  size_t board_bytes = 0;
  int status = -1;
};

Run run_once(const std::string& folder) {
  Run result;
  const std::string link = folder + "/evm";
  pid_t board = spawn({EVMSIM_BINARY, "--link", link, "--baud", "9600"}, folder);
  int line = open_raw(link);
  if (line < 0) return result;
  {
    Pty port;
    Relay relay(line, port.master);
    const double begin = now_seconds();
    pid_t vok = spawn({VOK_BINARY, "--batch", "t.vok", port.path}, folder);
    int status = 0;
    waitpid(vok, &status, 0);
    result.wall = now_seconds() - begin;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    poll(nullptr, 0, 50);  // the last bytes through the relay
    result.board_bytes = relay.board_bytes();
  }
  close(line);
  kill(board, SIGTERM);
  waitpid(board, nullptr, 0);
  return result;
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string folder = make_work_folder();
  if (folder.empty()) return 1;
  copy_examples(folder);
  std::vector<Run> runs;
  for (int i = 0; i < 5; ++i) runs.push_back(run_once(folder));
  remove_folder(folder);
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
  const Run& median = runs[runs.size() / 2];
  const double line_time = median.board_bytes * 10 / kBaud;
  std::printf("examples/t.vok against evmsim at 9600 baud: status %d, %.3f s wall (median of 5)\n",
              median.status, median.wall);
  std::printf("the board sent %zu bytes: %.3f s on the line\n", median.board_bytes, line_time);
  std::printf("wall time / the board's own output time: %.2fx (goal: at most 1.1x)\n",
              line_time > 0 ? median.wall / line_time : 0.0);
  return median.status == 0 ? 0 : 1;
}
