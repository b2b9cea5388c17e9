#include "pty_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

double now_seconds() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

Pty::Pty() {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  path = ptsname(master);
  slave = open(path.c_str(), O_RDWR | O_NOCTTY);
  struct termios t;
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  struct winsize size = {25, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &size);
  fcntl(master, F_SETFL, O_NONBLOCK);
}

Pty::~Pty() {
  close(slave);
  close(master);
}

pid_t start_program(const std::vector<std::string>& argv, Pty& screen, const char* stdin_path,
                    const std::string& com1, const std::string& folder) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int fd = open(screen.path.c_str(), O_RDWR);
    ioctl(fd, TIOCSCTTY, 0);
    int in = stdin_path ? open(stdin_path, O_RDWR) : fd;
    dup2(in, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    setenv("VOK_COM1", com1.c_str(), 1);
    // vok is stopped by SIGKILL: its lock files go in the folder, which is removed.
    setenv("VOK_LOCK_FOLDER", folder.c_str(), 1);
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

size_t drain(int fd, int timeout_ms) {
  char buffer[1 << 16];
  struct pollfd p = {fd, POLLIN, 0};
  size_t total = 0;
  if (poll(&p, 1, timeout_ms) <= 0) return 0;
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(n);
  return total;
}

void settle(int fd, int quiet_ms) {
  while (drain(fd, quiet_ms) > 0) {
  }
}

double cpu_seconds(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  char line[1024];
  size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = 0;
  const char* p = std::strrchr(line, ')');
  unsigned long utime = 0, stime = 0;
  // Fields after the command name: state is field 3; utime and stime are 14 and 15.
  std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
  return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

void stop(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool bench_brief() { return std::getenv("VOK_BENCH_BRIEF") != nullptr; }

size_t line_bytes_of(const std::string& file) {
  size_t lines = 0;
  for (char c : file) lines += c == '\n';
  return file.size() + lines;
}

void write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string make_work_folder() {
  char folder[] = "/tmp/vok-bench-XXXXXX";
  if (!mkdtemp(folder)) return "";
  write_file(std::string(folder) + "/t.sym", "");
  return folder;
}

void remove_folder(const std::string& folder) {
  std::string rm = "rm -rf '" + folder + "'";
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
}
