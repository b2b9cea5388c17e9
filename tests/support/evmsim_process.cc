#include "support/evmsim_process.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

extern char** environ;

namespace evm::testing {

namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

bool wait_readable(int fd, Clock::time_point deadline) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, remaining_ms(deadline)) > 0;
}

}  // namespace

EvmsimProcess::EvmsimProcess(const std::vector<std::string>& args) {
  if (folder_.path().empty()) return;
  link_path_ = folder_.path() + "/evm";
  std::vector<std::string> words = {EVMSIM_BINARY};
  for (const std::string& arg : args) {
    if (arg == "LINK") {
      words.push_back(link_path_);
    } else if (arg.rfind("FOLDER/", 0) == 0) {
      words.push_back(folder_.path() + arg.substr(6));
    } else {
      words.push_back(arg);
    }
  }
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  error_pipe_ = pipe_fds[0];
  if (pid_ > 0) pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

EvmsimProcess::~EvmsimProcess() {
  if (pid_ > 0) stop(SIGKILL);
  if (pidfd_ >= 0) close(pidfd_);
  if (error_pipe_ >= 0) close(error_pipe_);
}

bool EvmsimProcess::wait_for_link(const std::string& path) {
  const std::string wanted = path.empty() ? link_path_ : path;
  const auto leads_to_terminal = [&wanted] {
    struct stat info {};
    return stat(wanted.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
  };
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return false;
  const std::string parent = std::filesystem::path(wanted).parent_path().string();
  inotify_add_watch(watch, parent.c_str(), IN_CREATE | IN_MOVED_TO);
  const Clock::time_point deadline = Clock::now() + kReplyTimeout;
  while (!leads_to_terminal() && Clock::now() < deadline) {
    pollfd entries[2] = {{watch, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    if (poll(entries, 2, remaining_ms(deadline)) <= 0 || entries[1].revents != 0) break;
    char events[4096];
    while (read(watch, events, sizeof events) > 0) {
    }
  }
  close(watch);
  return leads_to_terminal();
}

std::string EvmsimProcess::first_error_line() {
  std::string line;
  const Clock::time_point deadline = Clock::now() + kReplyTimeout;
  char c = 0;
  while (wait_readable(error_pipe_, deadline) && read(error_pipe_, &c, 1) == 1 && c != '\n') {
    line += c;
  }
  return line;
}

int EvmsimProcess::stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  const bool ended = wait_readable(pidfd_, Clock::now() + kReplyTimeout);
  int status = 0;
  if (!ended) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long EvmsimProcess::resident_kb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string word;
  while (status >> word) {
    long kb = 0;
    if (word == "VmRSS:" && status >> kb) return kb;
  }
  return -1;
}

// schedstat counts nanoseconds on the processor; where the kernel keeps no such count, the
// user and system clock ticks of stat serve.
std::chrono::nanoseconds EvmsimProcess::cpu_time() const {
  const std::string base = "/proc/" + std::to_string(pid_);
  long long on_cpu = 0;
  if (std::ifstream(base + "/schedstat") >> on_cpu && on_cpu > 0) {
    return std::chrono::nanoseconds(on_cpu);
  }
  std::ifstream stat(base + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long user = 0, system = 0;
  for (int i = 3; i <= 13 && fields >> field; ++i) {
  }
  fields >> user >> system;
  return std::chrono::nanoseconds((user + system) * 1'000'000'000LL / sysconf(_SC_CLK_TCK));
}

LineClient::~LineClient() { close_line(); }

bool LineClient::open_terminal(const std::string& path) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return false;
  termios modes{};
  tcgetattr(fd_, &modes);
  cfmakeraw(&modes);
  return tcsetattr(fd_, TCSANOW, &modes) == 0;
}

bool LineClient::connect_tcp(const std::string& host_port) {
  const size_t colon = host_port.rfind(':');
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host_port.substr(0, colon).c_str(), host_port.substr(colon + 1).c_str(), &hints,
                  &found) != 0) {
    return false;
  }
  fd_ = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected = fd_ >= 0 && connect(fd_, found->ai_addr, found->ai_addrlen) == 0;
  freeaddrinfo(found);
  return connected && fcntl(fd_, F_SETFL, O_NONBLOCK) == 0;
}

void LineClient::close_line() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void LineClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = write(fd_, bytes.data(), bytes.size());
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
    } else {
      pollfd entry{fd_, POLLOUT, 0};
      if (poll(&entry, 1, static_cast<int>(kReplyTimeout.count())) <= 0) return;
    }
  }
}

std::string LineClient::read_until(std::string_view ending, milliseconds timeout) {
  std::string text;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!(text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0)) {
    if (!wait_readable(fd_, deadline)) break;
    char buffer[4096];
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  return text;
}

std::string LineClient::read_count(size_t count, milliseconds timeout) {
  std::string text;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (text.size() < count && wait_readable(fd_, deadline)) {
    char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

size_t LineClient::offer(std::string_view bytes) {
  const ssize_t sent = write(fd_, bytes.data(), bytes.size());
  return sent > 0 ? static_cast<size_t>(sent) : 0;
}

std::string LineClient::read_to_end(bool* clean_end, milliseconds timeout) {
  std::string text;
  *clean_end = false;
  const Clock::time_point deadline = Clock::now() + timeout;
  while (wait_readable(fd_, deadline)) {
    char buffer[4096];
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count < 0 && errno == EAGAIN) continue;
    *clean_end = count == 0;
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  return text;
}

std::string LineClient::exchange(std::string_view bytes, std::string_view ending) {
  send(bytes);
  return read_until(ending);
}

std::string LineClient::type_while_reading(std::string_view keys, milliseconds key_gap,
                                           size_t piece, std::string_view ending,
                                           milliseconds timeout) {
  std::string text;
  std::vector<char> buffer(piece);
  const Clock::time_point deadline = Clock::now() + timeout;
  Clock::time_point next_key = Clock::now();
  size_t typed = 0;
  auto ended = [&] {
    return typed == keys.size() && text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
  };
  while (!ended() && Clock::now() < deadline) {
    if (typed < keys.size() && Clock::now() >= next_key) {
      typed += offer(keys.substr(typed, 1));
      next_key += key_gap;
      continue;
    }
    const Clock::time_point until = typed < keys.size() ? std::min(next_key, deadline) : deadline;
    if (!wait_readable(fd_, until)) continue;
    const ssize_t count = read(fd_, buffer.data(), buffer.size());
    if (count < 0 && errno == EAGAIN) continue;
    if (count <= 0) break;
    text.append(buffer.data(), static_cast<size_t>(count));
  }
  return text;
}

std::string listening_address(EvmsimProcess& board) {
  const std::string line_text = board.first_error_line();
  const std::string prefix = "evmsim: listening on ";
  return line_text.rfind(prefix, 0) == 0 ? line_text.substr(prefix.size()) : "";
}

std::string exchange_when_free(LineClient& line, const std::string& address, std::string_view bytes,
                               std::string_view ending) {
  const Clock::time_point deadline = Clock::now() + kReplyTimeout;
  std::string reply;
  do {
    line.close_line();
    if (!line.connect_tcp(address)) return "";
    reply = line.exchange(bytes, ending);
  } while (reply.rfind("BOARD IN USE", 0) == 0 && Clock::now() < deadline);
  return reply;
}

}  // namespace evm::testing
