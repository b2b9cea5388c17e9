#include "support/evmsim_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

EvmsimRunner::EvmsimRunner(const std::string& folder, std::vector<std::string> extra)
    : link_(folder + "/evm") {
  std::vector<std::string> args = {EVMSIM_BINARY, "--link", link_, "--baud", "0"};
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = fork();
  if (pid_ == 0) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(EVMSIM_BINARY, argv.data());
    _exit(127);
  }
}

EvmsimRunner::~EvmsimRunner() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool EvmsimRunner::ready() {
  for (int tries = 0; tries < 500; ++tries) {
    struct stat info;
    if (stat(link_.c_str(), &info) == 0) return true;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    poll(nullptr, 0, 10);  // evmsim makes the link within milliseconds of starting
  }
  return false;
}
