#include "support/detached_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int64_t monotonic_ms() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {

// How often a wait looks again: the program's end and its files give no event to wait
// on from here.
constexpr int kLookEveryMs = 10;

void redirect(const std::string& path, int flags, int target) {
  int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) _exit(126);
  dup2(fd, target);
  if (fd != target) close(fd);
}

}  // namespace

DetachedProcess::DetachedProcess(DetachedOptions options) {
  std::string out = files_.file("out"), err = files_.file("err");
  std::string input = options.input.empty() ? "/dev/null" : options.input;
  pid_ = fork();
  if (pid_ != 0) return;
  setsid();  // no controlling terminal: the session is new, and nothing opened gives one
  redirect(input, O_RDONLY | O_NOCTTY, 0);
  redirect(out, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 1);
  redirect(err, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 2);
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
    _exit(126);
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  signal(SIGINT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  std::vector<std::string> words = {options.program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

DetachedProcess::~DetachedProcess() {
  if (pid_ <= 0 || status_ >= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

int DetachedProcess::wait_exit(int timeout_ms) {
  int64_t deadline = monotonic_ms() + timeout_ms;
  while (status_ < 0) {
    int raw = 0;
    struct rusage usage {};
    pid_t done = wait4(pid_, &raw, WNOHANG, &usage);
    if (done == pid_) {
      largest_rss_kb_ = usage.ru_maxrss;
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (monotonic_ms() >= deadline) return -1;
    poll(nullptr, 0, kLookEveryMs);
  }
  return status_;
}

bool DetachedProcess::wait_for_output(const std::string& text, int timeout_ms) {
  int64_t deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    if (out().find(text) != std::string::npos) return true;
    if (monotonic_ms() >= deadline) return false;
    poll(nullptr, 0, kLookEveryMs);
  }
}
