#include "support/e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// VOK_UNDER_VALGRIND=1 runs the program under valgrind's memcheck; every wait of the
// harness is then this many times longer, since the program runs that much slower.
constexpr int kValgrindSlowdown = 20;

bool under_valgrind() {
  const char* value = getenv("VOK_UNDER_VALGRIND");
  return value && std::strcmp(value, "1") == 0;
}

int scaled(int timeout_ms) { return under_valgrind() ? timeout_ms * kValgrindSlowdown : timeout_ms; }

int64_t now_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  grantpt(master_);
  unlockpt(master_);
  slave_path_ = ptsname(master_);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
  if (held_slave_ >= 0) close(held_slave_);
  if (master_ >= 0) close(master_);
}

void PseudoTerminal::hold_slave_raw() {
  if (held_slave_ >= 0) return;
  held_slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios t;
  tcgetattr(held_slave_, &t);
  cfmakeraw(&t);
  tcsetattr(held_slave_, TCSANOW, &t);
}

bool same_terminal_mode(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VINTR] == b.c_cc[VINTR] && a.c_cc[VQUIT] == b.c_cc[VQUIT] &&
         a.c_cc[VSUSP] == b.c_cc[VSUSP] && a.c_cc[VMIN] == b.c_cc[VMIN];
}

VokSession::VokSession(VokOptions options) { start(options); }

VokSession::~VokSession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (vterm_) vterm_free(vterm_);
}

void VokSession::start(const VokOptions& options) {
  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, 0);
  vterm_screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(vterm_screen_, 1);

  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  ioctl(screen_.master(), TIOCSWINSZ, &size);
  evm_.hold_slave_raw();
  // The test's own handle on the program's terminal, to read its mode at any time.
  screen_.hold_slave_raw();
  struct termios cooked;
  tcgetattr(screen_.held_slave(), &cooked);
  cooked.c_iflag = ICRNL | IXON;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  cooked.c_cflag |= CS8 | CREAD;
  cooked.c_cc[VINTR] = 3;
  cooked.c_cc[VQUIT] = 0x1c;
  cooked.c_cc[VSUSP] = 0x1a;
  cooked.c_cc[VMIN] = 1;
  tcsetattr(screen_.held_slave(), TCSANOW, &cooked);
  tcgetattr(screen_.held_slave(), &initial_mode_);

  directory_ = options.working_directory;
  if (directory_.empty()) {
    own_folder_ = std::make_unique<TempFolder>();
    directory_ = own_folder_->path();
  }

  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    int fd = open(screen_.slave_path().c_str(), O_RDWR);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2) close(fd);
    if (chdir(directory_.c_str()) != 0) _exit(126);
    if (options.evm_port) setenv("VOK_COM1", evm_.slave_path().c_str(), 1);
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    std::vector<std::string> words;
    if (under_valgrind()) words = {"valgrind", "--error-exitcode=99", "--leak-check=full", "-q"};
    words.push_back(options.program);
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
}

void VokSession::type(const std::string& keys) { write_all(screen_.master(), keys); }

void VokSession::evm_send(const std::string& bytes) { write_all(evm_.master(), bytes); }

void VokSession::pump(int timeout_ms) {
  struct pollfd fds[2] = {{screen_.master(), POLLIN, 0}, {evm_.master(), POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return;
  char buffer[65536];
  if (fds[0].revents & POLLIN) {
    ssize_t n;
    while ((n = read(screen_.master(), buffer, sizeof buffer)) > 0) {
      output_.append(buffer, static_cast<size_t>(n));
      vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
    }
  }
  if (fds[1].revents & POLLIN) {
    ssize_t n;
    while ((n = read(evm_.master(), buffer, sizeof buffer)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        evm_received_.push_back(buffer[i]);
        if (evm_responder) evm_responder(*this, static_cast<unsigned char>(buffer[i]));
      }
    }
  }
}

bool VokSession::wait_until(const std::function<bool()>& condition, int timeout_ms) {
  int64_t deadline = now_ms() + scaled(timeout_ms);
  for (;;) {
    pump(0);
    if (condition()) return true;
    int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    pump(static_cast<int>(left < 50 ? left : 50));
  }
}

bool VokSession::wait_for_text(const std::string& text, int timeout_ms) {
  return wait_until([&] { return screen_text().find(text) != std::string::npos; }, timeout_ms);
}

bool VokSession::wait_for_evm(const std::string& bytes, int timeout_ms) {
  return wait_until([&] { return evm_received_.find(bytes) != std::string::npos; }, timeout_ms);
}

void VokSession::settle(int quiet_ms) {
  quiet_ms = scaled(quiet_ms);
  for (;;) {
    size_t before = output_.size() + evm_received_.size();
    pump(quiet_ms);
    if (output_.size() + evm_received_.size() == before) return;
  }
}

std::string VokSession::screen_at(int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) {
    VTermScreenCell cell;
    VTermPos pos = {row - 1, c - 1};
    if (!vterm_screen_get_cell(vterm_screen_, pos, &cell) || cell.chars[0] == 0) {
      text.push_back(' ');
    } else {
      text.push_back(static_cast<char>(cell.chars[0]));
    }
  }
  return text;
}

std::string VokSession::screen_row(int row) {
  int rows = 0, columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text = screen_at(row, 1, columns);
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::string VokSession::screen_text() {
  int rows = 0, columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  std::string text;
  for (int r = 1; r <= rows; ++r) text += screen_row(r) + "\n";
  return text;
}

int VokSession::cursor_row() {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int VokSession::cursor_column() {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

void VokSession::reap(bool block) {
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r != pid_) return;
  exited_ = true;
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool VokSession::running() {
  reap(false);
  return !exited_;
}

int VokSession::wait_exit(int timeout_ms) {
  int64_t deadline = now_ms() + scaled(timeout_ms);
  while (running()) {
    if (now_ms() >= deadline) return -1;
    pump(20);
  }
  pump(0);
  return exit_status_;
}

void VokSession::send_signal(int signal_number) { kill(pid_, signal_number); }

struct termios VokSession::terminal_mode() const {
  struct termios t;
  tcgetattr(screen_.held_slave(), &t);
  return t;
}
