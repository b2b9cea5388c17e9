// Measures the native terminal against cat on the same pseudo-terminals:
//   1. an idle vok's CPU use over 10 seconds;
//   2. a 4 MB burst from the EVM side to the screen, as a rate beside cat's;
//   3. the time a typed key takes to reach the EVM side, beside cat.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

double now_seconds() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

struct Pty {
  int master = -1;
  int slave = -1;  // held open, raw
  std::string path;
  Pty() {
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
  ~Pty() {
    close(slave);
    close(master);
  }
};

// The folder every program of the benchmark runs in: an empty t.sym (no symbol screen)
// and, for the download, t.mot.
std::string work_folder;

// Starts a program with its terminal on `screen` and the given standard input.
pid_t start(const std::vector<std::string>& argv, Pty& screen, const char* stdin_path,
            const std::string& com1) {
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
    if (chdir(work_folder.c_str()) != 0) _exit(126);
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

// vok started in native mode with its opening screens read.
pid_t start_native_vok(Pty& screen, Pty& evm) {
  pid_t pid = start({VOK_BINARY}, screen, nullptr, evm.path);
  settle(screen.master, 300);
  // A space for the symbol-file screen, should there be one; then CNTL_N.
  const char keys[] = {' ', 0x0e};
  if (write(screen.master, keys, 1) != 1) return pid;
  settle(screen.master, 300);
  if (write(screen.master, keys + 1, 1) != 1) return pid;
  settle(screen.master, 300);
  settle(evm.master, 50);
  return pid;
}

double burst_rate(Pty& screen, Pty& evm, const std::string& data) {
  double begin = now_seconds();
  size_t written = 0, seen = 0;
  while (seen < data.size()) {
    if (written < data.size()) {
      ssize_t n = write(evm.master, data.data() + written, std::min<size_t>(data.size() - written, 4096));
      if (n > 0) written += static_cast<size_t>(n);
    }
    size_t got = drain(screen.master, written < data.size() ? 0 : 2000);
    if (got == 0 && written == data.size()) break;
    seen += got;
  }
  double elapsed = now_seconds() - begin;
  if (seen < data.size()) std::printf("  (only %zu of %zu bytes arrived)\n", seen, data.size());
  return seen / elapsed;
}

std::vector<double> key_latencies(Pty& screen, Pty& evm, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    char key = static_cast<char>('a' + i % 26);
    double begin = now_seconds();
    if (write(screen.master, &key, 1) != 1) break;
    char got = 0;
    struct pollfd p = {evm.master, POLLIN, 0};
    while (poll(&p, 1, 1000) > 0 && read(evm.master, &got, 1) == 1) {
      if (got == key) break;
    }
    times.push_back((now_seconds() - begin) * 1e6);
  }
  std::sort(times.begin(), times.end());
  return times;
}

std::string burst_data() {
  std::string data(4 << 20, ' ');
  std::mt19937 random(7);
  for (char& c : data) c = static_cast<char>('A' + random() % 26);
  return data;
}

// S1 records of 16 bytes each from $0200 on, then S9; lines end in LF alone.
std::string srecord_file(size_t records) {
  std::string text;
  char line[64];
  for (size_t r = 0; r < records; ++r) {
    unsigned address = 0x0200 + static_cast<unsigned>(r % 0x0e00) * 16;
    unsigned sum = 0x13 + (address >> 8) + (address & 0xff);
    int n = std::snprintf(line, sizeof line, "S113%04X", address);
    for (int i = 0; i < 16; ++i) {
      unsigned byte = static_cast<unsigned>((r * 16 + i) & 0xff);
      sum += byte;
      n += std::snprintf(line + n, sizeof line - n, "%02X", byte);
    }
    std::snprintf(line + n, sizeof line - n, "%02X\n", ~sum & 0xff);
    text += line;
  }
  return text + "S9030200FA\n";
}

void write_file(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Reads the EVM side until `total` bytes have come after the marker; returns the
// seconds from the first of them to the last.
double time_after_marker(Pty& evm, const std::string& marker, size_t total) {
  std::string seen;
  size_t marker_end = std::string::npos;
  double first = 0;
  char buffer[1 << 16];
  for (;;) {
    struct pollfd p = {evm.master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return -1;
    ssize_t n = read(evm.master, buffer, sizeof buffer);
    if (n <= 0) continue;
    seen.append(buffer, static_cast<size_t>(n));
    if (marker_end == std::string::npos) {
      size_t at = seen.find(marker);
      if (at == std::string::npos) continue;
      marker_end = at + marker.size();
      first = now_seconds();
    }
    if (seen.size() - marker_end >= total) return now_seconds() - first;
  }
}

void download_figures() {
  const std::string file = srecord_file(100000);  // about 4.5 MB
  std::string path = work_folder + "/t.mot";
  write_file(path, file);
  size_t sent_size = file.size() + 100001;  // each LF goes as CR LF
  std::vector<double> vok_times, cat_times;
  for (int round = 0; round < 3; ++round) {
    {
      Pty screen, evm;
      pid_t vok = start_native_vok(screen, evm);
      const char cntl_t = 0x14;
      if (write(screen.master, &cntl_t, 1) != 1) return;
      vok_times.push_back(time_after_marker(evm, "load t\r\n", sent_size));
      stop(vok);
    }
    {
      Pty screen, evm;
      pid_t cat = start({"sh", "-c", "cat \"$0\" > \"$VOK_COM1\"", path}, screen, nullptr,
                        evm.path);
      cat_times.push_back(time_after_marker(evm, "S113", file.size() - 4));
      stop(cat);
    }
  }
  std::sort(vok_times.begin(), vok_times.end());
  std::sort(cat_times.begin(), cat_times.end());
  double vok_time = vok_times[1], cat_time = cat_times[1];
  std::printf("download, line drained at once (median of 3): vok %.1f MB/s of file, cat %.1f MB/s, ratio %.2f "
              "(goal: at least 0.5)\n",
              file.size() / vok_time / 1e6, file.size() / cat_time / 1e6, cat_time / vok_time);
}

// At a real 9600 baud the line must stay busy: the download of a small file through
// evmsim, which takes each byte at the pace of a 9600-baud UART, should last no longer
// than its bytes take on the line.
void paced_download_figures() {
  const size_t records = 50;
  const std::string file = srecord_file(records);
  char folder[] = "/tmp/vok-bench-XXXXXX";
  if (!mkdtemp(folder)) return;
  write_file(std::string(folder) + "/t.mot", file);
  write_file(std::string(folder) + "/t.sym", "");
  std::string link = std::string(folder) + "/evm";
  pid_t board = fork();
  if (board == 0) {
    execl(EVMSIM_BINARY, EVMSIM_BINARY, "--link", link.c_str(), "--baud", "9600",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 200 && access(link.c_str(), F_OK) != 0; ++i) poll(nullptr, 0, 10);
  Pty screen, unused;
  pid_t vok = fork();
  if (vok == 0) {
    setsid();
    int fd = open(screen.path.c_str(), O_RDWR);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    setenv("VOK_COM1", link.c_str(), 1);
    if (chdir(folder) != 0) _exit(126);
    execl(VOK_BINARY, VOK_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  settle(screen.master, 500);
  const char cntl_t = 0x14;
  double begin = now_seconds();
  if (write(screen.master, &cntl_t, 1) != 1) return;
  // The load ends with the monitor's prompt after the S9 record's echo.
  std::string seen;
  char buffer[4096];
  while (now_seconds() - begin < 30) {
    struct pollfd p = {screen.master, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    ssize_t n = read(screen.master, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    size_t end = seen.find("S9030200FA");
    if (end != std::string::npos && seen.find('$', end) != std::string::npos) break;
  }
  double elapsed = now_seconds() - begin;
  // Bytes on the line: nobr and load t with their line ends, the file with CR LF.
  size_t line_bytes = 6 + 8 + file.size() + records + 1;
  double ideal = line_bytes * 10 / 9600.0;
  std::printf("download at 9600 baud through evmsim: %zu bytes in %.2f s, the line alone needs "
              "%.2f s: %.0f%% busy\n",
              line_bytes, elapsed, ideal, ideal / elapsed * 100);
  stop(vok);
  kill(board, SIGTERM);
  waitpid(board, nullptr, 0);
  std::string rm = "rm -rf " + std::string(folder);
  if (std::system(rm.c_str()) != 0) return;
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  char folder[] = "/tmp/vok-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  work_folder = folder;
  write_file(work_folder + "/t.sym", "");
  setvbuf(stdout, nullptr, _IOLBF, 0);
  {
    Pty screen, evm;
    pid_t vok = start_native_vok(screen, evm);
    double before = cpu_seconds(vok);
    double begin = now_seconds();
    while (now_seconds() - begin < 10) drain(screen.master, 500);
    double used = (cpu_seconds(vok) - before) / (now_seconds() - begin) * 100;
    std::printf("idle native vok: %.3f%% of one core over 10 s (goal: under 1%%)\n", used);
    stop(vok);
  }
  // vok and cat take turns, five runs each, so that neither gains from running first or
  // last on a busy machine; the medians are compared.
  std::string data = burst_data();
  std::vector<double> vok_rates, cat_rates;
  for (int round = 0; round < 5; ++round) {
    {
      Pty screen, evm;
      pid_t vok = start_native_vok(screen, evm);
      vok_rates.push_back(burst_rate(screen, evm, data));
      stop(vok);
    }
    {
      Pty screen, evm;
      pid_t cat = start({"cat"}, screen, evm.path.c_str(), evm.path);
      settle(screen.master, 100);
      cat_rates.push_back(burst_rate(screen, evm, data));
      stop(cat);
    }
  }
  std::sort(vok_rates.begin(), vok_rates.end());
  std::sort(cat_rates.begin(), cat_rates.end());
  double vok_rate = vok_rates[2], cat_rate = cat_rates[2];
  std::printf("4 MB burst to the screen (median of 5): vok %.1f MB/s, cat %.1f MB/s, ratio %.2f "
              "(goal: 0.8)\n",
              vok_rate / 1e6, cat_rate / 1e6, vok_rate / cat_rate);
  std::vector<double> vok_keys, cat_keys;
  {
    Pty screen, evm;
    pid_t vok = start_native_vok(screen, evm);
    vok_keys = key_latencies(screen, evm, 300);
    stop(vok);
  }
  {
    Pty screen, evm;
    pid_t cat = start({"sh", "-c", "stty raw -echo; exec cat > \"$VOK_COM1\""}, screen, nullptr,
                      evm.path);
    settle(screen.master, 200);
    cat_keys = key_latencies(screen, evm, 300);
    stop(cat);
  }
  auto median = [](const std::vector<double>& v) { return v.empty() ? 0 : v[v.size() / 2]; };
  auto worst = [](const std::vector<double>& v) { return v.empty() ? 0 : v.back(); };
  std::printf("key to EVM: vok median %.0f us, max %.0f us; cat median %.0f us, max %.0f us; "
              "ratio %.2f (goal: within 1.10, always under 1000 us)\n",
              median(vok_keys), worst(vok_keys), median(cat_keys), worst(cat_keys),
              median(vok_keys) / median(cat_keys));
  download_figures();
  paced_download_figures();
  std::string rm = "rm -rf " + work_folder;
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
