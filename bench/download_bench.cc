// Measures the S-record download on lines that carry 960 bytes a second:
//   1. how many bytes still reach a board-like EVM (a pseudo-terminal read at the pace
//      of a 9600-baud UART, echoing what it takes) after the stop's trigger: the byte
//      after the "Y" of "LOAD ERROR - RETRY", and Ctrl-C a second into the file;
//   2. how busy a download of 20 KB keeps the line through evmsim at 9600 baud.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "pty_programs.h"
#include "support/srecords.h"

namespace {

constexpr double kLineBytesPerSecond = 960;  // 9600 baud, 8N1
constexpr double kQuietSeconds = 2;
constexpr char kCntlT = 0x14;
constexpr char kCtrlC = 0x03;

// The EVM end of vok's line as a board's UART takes it: one byte every 1/960 s, a byte
// that comes late keeps the schedule, an idle line saves up no time. vok's screen is
// read meanwhile, so vok never waits for its terminal.
class PacedBoard {
 public:
  PacedBoard(int line, int screen) : line_(line), screen_(screen) {}

  // Takes what the line carries until `until` or until something came; returns it.
  std::string take(double until) {
    char buffer[4096];
    for (;;) {
      double now = now_seconds();
      if (next_ <= now) {
        size_t due = 1 + static_cast<size_t>((now - next_) * kLineBytesPerSecond);
        ssize_t n = read(line_, buffer, std::min(due, sizeof buffer));
        if (n > 0) {
          next_ += n / kLineBytesPerSecond;
          if (static_cast<size_t>(n) < due) next_ = now + 1 / kLineBytesPerSecond;
          if (echo) write_all(std::string(buffer, static_cast<size_t>(n)));
          return std::string(buffer, static_cast<size_t>(n));
        }
      }
      if (now >= until) return "";
      // Wait for the next byte's time, or for the line to have one when it is empty.
      bool empty = next_ <= now;
      double wake = empty ? until : std::min(until, next_);
      struct pollfd fds[2] = {{line_, static_cast<short>(empty ? POLLIN : 0), 0},
                              {screen_, POLLIN, 0}};
      int ms = std::max(0, static_cast<int>((wake - now) * 1000) + 1);
      if (poll(fds, 2, ms) > 0) {
        if (fds[1].revents) settle(screen_, 0);
        if (empty && fds[0].revents) next_ = now_seconds();
      }
    }
  }

  void write_all(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(line_, bytes.data() + done, bytes.size() - done);
      if (n > 0)
        done += static_cast<size_t>(n);
      else
        poll(nullptr, 0, 1);
    }
  }

  // Counts what the line carries until it has been quiet for kQuietSeconds.
  size_t count_until_quiet() {
    size_t count = 0;
    for (;;) {
      std::string got = take(now_seconds() + kQuietSeconds);
      if (got.empty()) return count;
      count += got.size();
    }
  }

  bool echo = true;

 private:
  int line_, screen_;
  double next_ = 0;
};

struct VokOnBoard {
  explicit VokOnBoard(const std::string& file) : folder(make_work_folder()) {
    write_file(folder + "/t.mot", file);
    vok = start_program({VOK_BINARY}, screen, nullptr, line.path, folder);
    settle(screen.master, 500);
    settle(line.master, 100);
  }
  ~VokOnBoard() {
    stop(vok);
    remove_folder(folder);
  }
  void type(char key) {
    if (write(screen.master, &key, 1) != 1) std::perror("typing");
  }
  std::string folder;
  Pty screen, line;
  pid_t vok = -1;
};

// Takes the line until `wanted` has come after "load t\r\n" (the first file byte when
// wanted is empty); false after 30 s.
bool take_until(PacedBoard& board, std::string& seen, size_t lines_of_file) {
  double give_up = now_seconds() + 30;
  while (now_seconds() < give_up) {
    seen += board.take(give_up);
    size_t start = seen.find("load t\r\n");
    if (start == std::string::npos) continue;
    start += 8;
    if (lines_of_file == 0 && seen.size() > start) return true;
    size_t lines = static_cast<size_t>(std::count(seen.begin() + start, seen.end(), '\n'));
    if (lines_of_file > 0 && lines >= lines_of_file) return true;
  }
  return false;
}

// The monitor finds the bad checksum of the 3rd record and answers as the EVM does; every
// byte the board takes after the CR that follows the "Y" is counted.
long bytes_after_load_error() {
  VokOnBoard run(srecords(1200, 2));
  PacedBoard board(run.line.master, run.screen.master);
  run.type(kCntlT);
  std::string seen;
  if (!take_until(board, seen, 3)) return -1;
  board.echo = false;  // the monitor drops what follows its error
  board.write_all("LOAD ERROR - RETRY\r\n");
  return static_cast<long>(board.count_until_quiet());
}

// Ctrl-C a second after the first byte of the file reached the board.
long bytes_after_ctrl_c() {
  VokOnBoard run(srecords(1200));
  PacedBoard board(run.line.master, run.screen.master);
  run.type(kCntlT);
  std::string seen;
  if (!take_until(board, seen, 0)) return -1;
  double at = now_seconds() + 1;
  while (now_seconds() < at) board.take(at);
  run.type(kCtrlC);
  return static_cast<long>(board.count_until_quiet());
}

// A download of about 20 KB through evmsim at 9600 baud, from CNTL_T to the monitor's
// prompt after the echo of the S9 record: the time the line needs for it all.
void busy_line_figure() {
  const size_t records = bench_brief() ? 47 : 470;
  const std::string file = srecords(records);
  std::string folder = make_work_folder();
  write_file(folder + "/t.mot", file);
  std::string link = folder + "/evm";
  pid_t board = fork();
  if (board == 0) {
    execl(EVMSIM_BINARY, EVMSIM_BINARY, "--link", link.c_str(), "--baud", "9600",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 200 && access(link.c_str(), F_OK) != 0; ++i) poll(nullptr, 0, 10);
  Pty screen;
  pid_t vok = start_program({VOK_BINARY}, screen, nullptr, link, folder);
  settle(screen.master, 500);
  double begin = now_seconds();
  double cpu_before = cpu_seconds(vok);
  if (write(screen.master, &kCntlT, 1) != 1) return;
  std::string seen;
  char buffer[4096];
  bool ended = false;
  while (!ended && now_seconds() - begin < 60) {
    struct pollfd p = {screen.master, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    ssize_t n = read(screen.master, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    size_t end = seen.find("S9030200FA");
    // The monitor's prompt: '>' as the download shows it, '$' as the symbolic loop does.
    ended = end != std::string::npos && seen.find_first_of(">$", end) != std::string::npos;
  }
  double elapsed = now_seconds() - begin;
  double cpu = cpu_seconds(vok) - cpu_before;
  // Bytes on the line: nobr and load t with their line ends, the file with CR LF.
  size_t line_bytes = 6 + 8 + line_bytes_of(file);
  double ideal = line_bytes * 10 / 9600.0;
  std::printf(
      "download of %zu bytes (%zu on the line) at 9600 baud through evmsim: %.2f s, "
      "ideal %.2f s: line %.1f%% busy (goal: at least 98%%); vok used %.2f%% of a core%s\n",
      file.size(), line_bytes, elapsed, ideal, ideal / elapsed * 100, cpu / elapsed * 100,
      ended ? "" : " -- the end was not seen");
  stop(vok);
  kill(board, SIGTERM);
  waitpid(board, nullptr, 0);
  remove_folder(folder);
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  long after_error = bytes_after_load_error();
  long after_break = bytes_after_ctrl_c();
  std::printf(
      "bytes reaching an EVM that reads 960 bytes/s after the stop's trigger: "
      "after the byte that follows \"Y\" %ld, after Ctrl-C %ld (goal: under 1100)\n",
      after_error, after_break);
  busy_line_figure();
  return 0;
}
