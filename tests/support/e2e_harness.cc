#include "support/e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

int scaled(int timeout_ms) {
  return under_valgrind() ? timeout_ms * kValgrindSlowdown : timeout_ms;
}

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

// The terminal properties the tests look at, as libvterm reports them.
int on_terminal_property(VTermProp property, VTermValue* value, void* user) {
  auto* flags = static_cast<int*>(user);
  switch (property) {
    case VTERM_PROP_ALTSCREEN:
      flags[0] = value->boolean;
      break;
    case VTERM_PROP_CURSORVISIBLE:
      flags[1] = value->boolean;
      break;
    case VTERM_PROP_MOUSE:
      flags[2] = value->number;
      break;
    default:
      break;
  }
  return 1;
}

void set_environment(const VokOptions& options, const std::string& evm_slave) {
  if (options.evm_port) setenv("VOK_COM1", evm_slave.c_str(), 1);
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
}

[[noreturn]] void exec_words(std::vector<std::string> words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

[[noreturn]] void exec_vok(const VokOptions& options) {
  signal(SIGINT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGTTOU, SIG_DFL);
  std::vector<std::string> words;
  if (under_valgrind()) words = {"valgrind", "--error-exitcode=99", "--leak-check=full", "-q"};
  words.push_back(options.program);
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  exec_words(words);
}

// Makes the pseudo-terminal the controlling terminal and standard input, output and error
// of a new session.
void become_session_on(const std::string& slave_path) {
  setsid();
  int fd = open(slave_path.c_str(), O_RDWR);
  ioctl(fd, TIOCSCTTY, 0);
  dup2(fd, 0);
  dup2(fd, 1);
  dup2(fd, 2);
  if (fd > 2) close(fd);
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

VokSession::VokSession(const VokOptions& options) { start(options); }

VokSession::~VokSession() {
  if (waited_pid_ > 0 && !exited_) {
    for (pid_t p : {pid_, output_pid_, companion_pid_, waited_pid_}) {
      if (p > 0) kill(p, SIGKILL);
    }
    reap(true);
  }
  if (vterm_) vterm_free(vterm_);
}

namespace {

// The port vok's arguments name, or "" when they name none (COM1 then).
std::string port_argument(const std::vector<std::string>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--batch" || word == "--log") {
      ++i;  // its value
    } else if (word.empty() || word[0] != '-') {
      return word;
    }
  }
  return "";
}

}  // namespace

void VokSession::start(const VokOptions& options) {
  const std::string port = port_argument(options.arguments);
  holds_evm_line_ = options.evm_port && options.environment.count("VOK_COM1") == 0 &&
                    (port.empty() || port == "1") && options.program == VOK_BINARY;
  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, 0);
  vterm_screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(vterm_screen_, 1);
  static VTermScreenCallbacks callbacks = {};
  callbacks.settermprop = on_terminal_property;
  vterm_screen_set_callbacks(vterm_screen_, &callbacks, terminal_flags_);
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

  if (options.as_job) {
    int report[2];
    if (pipe(report) != 0) return;
    waited_pid_ = fork();
    if (waited_pid_ == 0) {
      close(report[0]);
      run_job(options, report[1]);
    }
    close(report[1]);
    read_job_pids(report[0]);
    close(report[0]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    become_session_on(screen_.slave_path());
    if (chdir(directory_.c_str()) != 0) _exit(126);
    set_environment(options, evm_.slave_path());
    exec_vok(options);
  }
  waited_pid_ = pid_;
}

// The stand-in shell: vok (and what shares its job) in a process group of its own, made
// the foreground group before vok runs; the shell waits for vok and ends with its status.
void VokSession::run_job(const VokOptions& options, int report_fd) {
  become_session_on(screen_.slave_path());
  if (chdir(directory_.c_str()) != 0) _exit(126);
  set_environment(options, evm_.slave_path());
  signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal over
  pid_t companion = -1;
  if (!options.companion.empty()) {
    companion = fork();
    if (companion == 0) {
      setpgid(0, 0);
      exec_words(options.companion);
    }
    setpgid(companion, companion);
  }
  int go[2], output[2] = {-1, -1};
  if (pipe(go) != 0) _exit(125);
  if (!options.output_through.empty() && pipe(output) != 0) _exit(125);
  pid_t vok = fork();
  if (vok == 0) {
    setpgid(0, companion > 0 ? companion : 0);
    close(go[1]);
    char ready;
    if (read(go[0], &ready, 1) != 1) _exit(125);  // until the group is the foreground
    close(go[0]);
    if (output[1] >= 0) {
      dup2(output[1], 1);
      close(output[0]);
      close(output[1]);
    }
    exec_vok(options);
  }
  pid_t group = companion > 0 ? companion : vok;
  setpgid(vok, group);
  pid_t reader = -1;
  if (output[0] >= 0) {
    reader = fork();
    if (reader == 0) {
      setpgid(0, group);
      dup2(output[0], 0);
      close(output[0]);
      close(output[1]);
      exec_words(options.output_through);
    }
    setpgid(reader, group);
    close(output[0]);
    close(output[1]);
  }
  tcsetpgrp(0, group);
  for (int tries = 0; !options.start_after_path.empty() && tries < 500; ++tries) {
    struct stat info;
    if (stat(options.start_after_path.c_str(), &info) == 0) break;
    poll(nullptr, 0, 10);  // the companion makes its link within milliseconds
  }
  pid_t pids[3] = {vok, reader, companion};
  if (::write(report_fd, pids, sizeof pids) != static_cast<ssize_t>(sizeof pids)) _exit(125);
  close(report_fd);
  close(go[0]);
  if (::write(go[1], "g", 1) != 1) _exit(125);
  close(go[1]);
  int status = 0;
  while (waitpid(vok, &status, 0) < 0 && errno == EINTR) {
  }
  if (reader > 0) waitpid(reader, nullptr, 0);  // it ends with vok's output
  if (companion > 0) {
    kill(companion, SIGTERM);
    waitpid(companion, nullptr, 0);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

void VokSession::read_job_pids(int report_fd) {
  pid_t pids[3] = {-1, -1, -1};
  struct pollfd p = {report_fd, POLLIN, 0};
  if (poll(&p, 1, scaled(10000)) > 0 &&
      read(report_fd, pids, sizeof pids) == static_cast<ssize_t>(sizeof pids)) {
    pid_ = pids[0];
    output_pid_ = pids[1];
    companion_pid_ = pids[2];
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

bool wait_until_all(const std::vector<VokSession*>& sessions,
                    const std::function<bool()>& condition, int timeout_ms) {
  int64_t deadline = now_ms() + scaled(timeout_ms);
  std::vector<struct pollfd> fds;
  for (VokSession* session : sessions) {
    fds.push_back({session->screen_pty().master(), POLLIN, 0});
    fds.push_back({session->evm().master(), POLLIN, 0});
  }
  for (;;) {
    for (VokSession* session : sessions) session->pump(0);
    if (condition()) return true;
    int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    poll(fds.data(), fds.size(), static_cast<int>(left < 50 ? left : 50));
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

void VokSession::resize(int rows, int columns) {
  pump(0);
  vterm_set_size(vterm_, rows, columns);
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(screen_.master(), TIOCSWINSZ, &size);
}

int VokSession::rows() const {
  int rows = 0, columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  return rows;
}

int VokSession::columns() const {
  int rows = 0, columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  return columns;
}

bool VokSession::read_all_written(int timeout_ms) {
  static const std::string kMark =
      "\x1d"
      "all written"
      "\x1d";
  if (write(screen_.held_slave(), kMark.data(), kMark.size()) != static_cast<ssize_t>(kMark.size()))
    return false;
  int64_t deadline = now_ms() + scaled(timeout_ms);
  std::string got;
  size_t mark = std::string::npos;
  while ((mark = got.find(kMark)) == std::string::npos) {
    int64_t left = deadline - now_ms();
    if (left <= 0) break;
    struct pollfd ready = {screen_.master(), POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[65536];
    ssize_t n;
    while ((n = read(screen_.master(), buffer, sizeof buffer)) > 0)
      got.append(buffer, static_cast<size_t>(n));
  }
  std::string written = mark == std::string::npos ? got : got.erase(mark, kMark.size());
  output_ += written;
  vterm_input_write(vterm_, written.data(), written.size());
  return mark != std::string::npos;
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
  if (exited_ || waited_pid_ <= 0) return;
  int status = 0;
  pid_t r = waitpid(waited_pid_, &status, block ? 0 : WNOHANG);
  if (r != waited_pid_) return;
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

void VokSession::send_signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);  // never kill(-1, ...)
}

pid_t VokSession::foreground_group() const {
  pid_t group = -1;
  // The master side answers for the slave's foreground group.
  if (ioctl(screen_.master(), TIOCGPGRP, &group) != 0) return -1;
  return group;
}

void VokSession::feed_screen(const std::string& bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  size_t close = line.rfind(')');  // the name may hold blanks and brackets
  return close == std::string::npos || close + 2 >= line.size() ? '\0' : line[close + 2];
}

std::vector<pid_t> child_processes(pid_t pid) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == pid) children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

std::string stty_g(const struct termios& mode) {
  char text[32];
  std::string out;
  for (unsigned long field :
       {static_cast<unsigned long>(mode.c_iflag), static_cast<unsigned long>(mode.c_oflag),
        static_cast<unsigned long>(mode.c_cflag), static_cast<unsigned long>(mode.c_lflag)}) {
    std::snprintf(text, sizeof text, "%lx:", field);
    out += text;
  }
  for (cc_t c : mode.c_cc) {
    std::snprintf(text, sizeof text, "%x:", c);
    out += text;
  }
  std::snprintf(text, sizeof text, "%x:%x", static_cast<unsigned>(cfgetispeed(&mode)),
                static_cast<unsigned>(cfgetospeed(&mode)));
  return out + text;
}

struct termios VokSession::terminal_mode() const {
  struct termios t;
  tcgetattr(screen_.held_slave(), &t);
  return t;
}

std::string as_one_line(const std::string& written) {
  std::string line;
  for (char c : written) {
    if (c == '\r') continue;
    line += c == '\n' ? ' ' : c;
  }
  return line;
}
