#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/break_signal.h"
#include "platform/program_runner.h"
#include "platform/seams.h"
#include "platform/terminal_mode.h"

extern char** environ;

namespace {

// text cut into words at blanks (spaces, tabs, newlines), as a shell splits the value of
// a variable: nothing is expanded and quotes are characters like any other.
std::vector<std::string> split_command_words(const char* text);

// True when `name` is found as an executable file in a directory of PATH (or is itself
// a path). The current directory counts only when PATH names it.
bool on_path(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  if (!path) return false;
  for (const char* start = path;;) {
    const char* end = std::strchr(start, ':');
    size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
    std::string candidate = length ? std::string(start, length) : std::string(".");
    candidate.push_back('/');
    candidate.append(name);
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return true;
    if (!end) return false;
    start = end + 1;
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The words of an environment variable; empty when it is unset or holds only blanks.
std::vector<std::string> environment_words(const char* name) {
  const char* value = std::getenv(name);
  return value ? split_command_words(value) : std::vector<std::string>{};
}

class PosixProgramRunner : public ProgramRunner {
 public:
  ProgramRun run(const std::string& program, const std::vector<std::string>& arguments) override {
    if (!on_path(program)) {
      // A path that failed leaves its reason in errno; a bare name was not found on PATH.
      int why = program.find('/') == std::string::npos ? ENOENT : errno;
      return {false, why, 0};
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    seams().console->flush();
    bool was_foreground = terminal_in_foreground();
    terminal_hand_back();
    set_child_has_terminal(true);
    // As system() does: the child gets Ctrl-C, vok ignores it meanwhile.
    struct sigaction ignore, saved_int, saved_quit;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int);
    sigaction(SIGQUIT, &ignore, &saved_quit);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // What vok ignores (SIGPIPE always, SIGINT and SIGQUIT now) is the child's to have.
    sigset_t defaults, no_mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&no_mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &no_mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    int started = posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);

    ProgramRun result{false, started, 0};
    if (started == 0) {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      // However it ended, the program ran: a shell whose last command failed, or one
      // ended by a signal, is no failure of vok's.
      result = {true, 0, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
    }
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGQUIT, &saved_quit, nullptr);
    // A shell with job control gives the terminal to a process group of its own; one
    // that is killed never gives it back. Before vok reads a key again it is vok's.
    if (was_foreground) terminal_take_foreground();
    set_child_has_terminal(false);
    terminal_reenter_raw();
    return result;
  }
};

}  // namespace

ProgramRunner* make_posix_program_runner() {
  static PosixProgramRunner runner;
  return &runner;
}

namespace {

std::vector<std::string> split_command_words(const char* text) {
  std::vector<std::string> words;
  for (const char* p = text; *p;) {
    while (is_blank(*p)) ++p;
    const char* begin = p;
    while (*p && !is_blank(*p)) ++p;
    if (p > begin) words.emplace_back(begin, p);
  }
  return words;
}

}  // namespace

std::vector<std::string> shell_command() {
  for (const char* name : {"VOK_SHELL", "SHELL"}) {
    std::vector<std::string> words = environment_words(name);
    if (!words.empty()) return words;
  }
  return {"/bin/sh"};
}

std::vector<std::string> browse_command() {
  for (const char* name : {"VOK_BROWSE", "PAGER"}) {
    std::vector<std::string> words = environment_words(name);
    if (!words.empty()) return words;
  }
  if (on_path("less")) return {"less"};
  return {"more"};
}
