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

#include "pty_programs.h"

namespace {

// The folder every program of the benchmark runs in: an empty t.sym (no symbol screen)
// and, for the download, t.mot.
std::string work_folder;

pid_t start(const std::vector<std::string>& argv, Pty& screen, const char* stdin_path,
            const std::string& com1) {
  return start_program(argv, screen, stdin_path, com1, work_folder);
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

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  work_folder = make_work_folder();
  if (work_folder.empty()) return 1;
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
  remove_folder(work_folder);
  return 0;
}
