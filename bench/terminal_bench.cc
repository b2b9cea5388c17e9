// Measures the native terminal against cat on the same pseudo-terminals:
//   1. an idle vok's CPU use over 10 seconds;
//   2. a 4 MB burst from the EVM side to the screen, as a rate beside cat's;
//   3. the same in symbolic mode: 4 MB of the board's md lines with symbols loaded and
//      shown beside each line's address, beside cat on the same bytes;
//   4. the time a typed key takes to reach the EVM side, beside cat;
//   5. the time vok --version takes from exec to exit, beside picocom --help.
// The download's figures are in download_bench.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pty_programs.h"

namespace {

// How many rounds a figure takes: `full`, or one in a brief run.
int rounds(int full) { return bench_brief() ? 1 : full; }

// Whether the figure is measured: all are, unless VOK_BENCH_ONLY names one (idle,
// native, symbolic, keys or startup), for measuring one change in turns with another.
bool measured(const char* figure) {
  const char* only = std::getenv("VOK_BENCH_ONLY");
  return !only || std::strcmp(only, figure) == 0;
}

// The folder every program of the benchmark runs in: an empty t.sym (no symbol screen).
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
      ssize_t n =
          write(evm.master, data.data() + written, std::min<size_t>(data.size() - written, 4096));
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

// Keys are typed 2 ms apart, faster than any typist or key repeat: the line carries 960
// bytes a second, so keys typed faster than that would wait for the line, not for vok.
constexpr double kKeyGapSeconds = 0.002;

std::vector<double> key_latencies(Pty& screen, Pty& evm, int count) {
  std::vector<double> times;
  double next_key = now_seconds();
  for (int i = 0; i < count; ++i) {
    char key = static_cast<char>('a' + i % 26);
    while (now_seconds() < next_key) poll(nullptr, 0, 1);
    double begin = now_seconds();
    next_key = begin + kKeyGapSeconds;
    if (write(screen.master, &key, 1) != 1) break;
    char got = 0;
    struct pollfd p = {evm.master, POLLIN, 0};
    while (poll(&p, 1, 1000) > 0 && read(evm.master, &got, 1) == 1) {
      if (got == key) break;
    }
    times.push_back((now_seconds() - begin) * 1e6);
  }
  return times;
}

// The folder of the symbolic-mode burst: a t.sym with a symbol every 0x40 bytes.
std::string symbols_folder;

// vok started in symbolic mode in symbols_folder, its help screen read.
pid_t start_symbolic_vok(Pty& screen, Pty& evm) {
  pid_t pid = start_program({VOK_BINARY, "--sym"}, screen, nullptr, evm.path, symbols_folder);
  settle(screen.master, 300);
  settle(evm.master, 50);
  return pid;
}

struct BurstRates {
  double sent;   // the board's bytes per second
  double shown;  // bytes written to the screen per second
};

// Sends data and reads the screen until the marker has come. The marker, not a byte
// count, ends it: vok writes more than it is sent when it adds symbols.
BurstRates burst_rate_to_marker(Pty& screen, Pty& evm, const std::string& data,
                                const std::string& marker) {
  double begin = now_seconds();
  size_t written = 0, shown = 0;
  std::string tail;
  char buffer[1 << 16];
  for (;;) {
    if (written < data.size()) {
      ssize_t n =
          write(evm.master, data.data() + written, std::min<size_t>(data.size() - written, 4096));
      if (n > 0) written += static_cast<size_t>(n);
    }
    struct pollfd p = {screen.master, POLLIN, 0};
    if (poll(&p, 1, written < data.size() ? 0 : 2000) <= 0) {
      if (written < data.size()) continue;
      std::printf("  (the end marker never came)\n");
      return {0, 0};
    }
    ssize_t n;
    while ((n = read(screen.master, buffer, sizeof buffer)) > 0) {
      shown += static_cast<size_t>(n);
      tail.append(buffer, static_cast<size_t>(n));
      if (tail.find(marker) != std::string::npos) {
        double elapsed = now_seconds() - begin;
        return {data.size() / elapsed, shown / elapsed};
      }
      if (tail.size() > marker.size()) tail.erase(0, tail.size() - marker.size());
    }
  }
}

// md lines as the board sends them, over and over through $0000-$FFFF, then the marker.
std::string dump_data(const std::string& marker) {
  std::string data;
  data.reserve((4 << 20) + 100);
  char line[80];
  for (unsigned address = 0; data.size() < (4u << 20); address = (address + 16) & 0xFFFF) {
    int n = std::snprintf(line, sizeof line, "%04X", address);
    for (unsigned i = 0; i < 16; ++i)
      n += std::snprintf(line + n, sizeof line - n, " %02X", (address + i * 7) & 0xFF);
    std::snprintf(line + n, sizeof line - n, "\r\n");
    data += line;
  }
  return data + marker;
}

void symbolic_burst_figures() {
  symbols_folder = make_work_folder();
  std::string symbols;
  char line[32];
  for (unsigned value = 0; value < 0x10000; value += 0x40) {
    std::snprintf(line, sizeof line, "SYM%04X %04X\n", value, value);
    symbols += line;
  }
  write_file(symbols_folder + "/t.sym", symbols);
  const std::string marker = "END OF THE BURST";
  std::string data = dump_data(marker);
  std::vector<double> vok_sent, vok_shown, cat_rates;
  for (int round = 0; round < rounds(5); ++round) {
    {
      Pty screen, evm;
      pid_t vok = start_symbolic_vok(screen, evm);
      BurstRates rates = burst_rate_to_marker(screen, evm, data, marker);
      vok_sent.push_back(rates.sent);
      vok_shown.push_back(rates.shown);
      stop(vok);
    }
    {
      Pty screen, evm;
      pid_t cat = start({"cat"}, screen, evm.path.c_str(), evm.path);
      settle(screen.master, 100);
      cat_rates.push_back(burst_rate_to_marker(screen, evm, data, marker).sent);
      stop(cat);
    }
  }
  for (auto* rates : {&vok_sent, &vok_shown, &cat_rates}) std::sort(rates->begin(), rates->end());
  double cat_rate = cat_rates[cat_rates.size() / 2];
  // vok writes a quarter more than it is sent (each line's symbol): the board's bytes per
  // second, and the screen's.
  std::printf(
      "4 MB of md lines in symbolic mode, 1024 symbols shown beside them (median of 5): "
      "vok %.1f MB/s of the board's bytes (%.1f MB/s to the screen), cat %.1f MB/s, "
      "ratio %.2f (%.2f to the screen) (goal: 0.76 by the board's bytes)\n",
      vok_sent[vok_sent.size() / 2] / 1e6, vok_shown[vok_shown.size() / 2] / 1e6, cat_rate / 1e6,
      vok_sent[vok_sent.size() / 2] / cat_rate, vok_shown[vok_shown.size() / 2] / cat_rate);
  remove_folder(symbols_folder);
}

// The wall time of one run of the program, from its start to its end, its output
// thrown away; negative when it could not be run.
double run_seconds(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  double begin = now_seconds();
  pid_t pid;
  int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status;
  waitpid(pid, &status, 0);
  return now_seconds() - begin;
}

// vok --version and picocom --help (the least a terminal program does) in turns, so
// that neither gains from the machine's moments; the medians are compared.
void startup_figures() {
  std::vector<double> vok_times, picocom_times;
  for (int round = 0; round < (bench_brief() ? 10 : 400); ++round) {
    vok_times.push_back(run_seconds({VOK_BINARY, "--version"}));
    picocom_times.push_back(run_seconds({"picocom", "--help"}));
  }
  std::sort(vok_times.begin(), vok_times.end());
  std::sort(picocom_times.begin(), picocom_times.end());
  double vok = vok_times[vok_times.size() / 2] * 1e6;
  double picocom = picocom_times[picocom_times.size() / 2] * 1e6;
  if (picocom_times.front() < 0) {
    std::printf("start-up: vok --version %.0f us (picocom is not installed)\n", vok);
    return;
  }
  std::printf(
      "start-up (median of %zu): vok --version %.0f us, picocom --help %.0f us, ratio %.2f "
      "(goal: within 1.3)\n",
      vok_times.size(), vok, picocom, vok / picocom);
}

std::string burst_data() {
  std::string data(4 << 20, ' ');
  std::mt19937 random(7);
  for (char& c : data) c = static_cast<char>('A' + random() % 26);
  return data;
}

void idle_figure() {
  Pty screen, evm;
  pid_t vok = start_native_vok(screen, evm);
  double before = cpu_seconds(vok);
  double begin = now_seconds();
  while (now_seconds() - begin < (bench_brief() ? 1 : 10)) drain(screen.master, 500);
  double used = (cpu_seconds(vok) - before) / (now_seconds() - begin) * 100;
  std::printf("idle native vok: %.3f%% of one core over 10 s (goal: under 1%%)\n", used);
  stop(vok);
}

void native_burst_figures() {
  // vok and cat take turns, five runs each, so that neither gains from running first or
  // last on a busy machine; the medians are compared.
  std::string data = burst_data();
  std::vector<double> vok_rates, cat_rates, picocom_rates;
  const bool picocom_found = run_seconds({"picocom", "--help"}) >= 0;
  for (int round = 0; round < rounds(5); ++round) {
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
    if (picocom_found) {
      Pty screen, evm;
      pid_t picocom = start({"picocom", "-q", evm.path}, screen, nullptr, evm.path);
      settle(screen.master, 200);
      picocom_rates.push_back(burst_rate(screen, evm, data));
      stop(picocom);
    }
  }
  std::sort(vok_rates.begin(), vok_rates.end());
  std::sort(cat_rates.begin(), cat_rates.end());
  std::sort(picocom_rates.begin(), picocom_rates.end());
  double vok_rate = vok_rates[vok_rates.size() / 2], cat_rate = cat_rates[cat_rates.size() / 2];
  std::printf(
      "4 MB burst to the screen (median of 5): vok %.1f MB/s, cat %.1f MB/s, ratio %.2f "
      "(goal: 0.97)\n",
      vok_rate / 1e6, cat_rate / 1e6, vok_rate / cat_rate);
  if (!picocom_rates.empty()) {
    double picocom_rate = picocom_rates[picocom_rates.size() / 2];
    std::printf("  picocom on the same pseudo-terminals: %.1f MB/s, %.2f of cat\n",
                picocom_rate / 1e6, picocom_rate / cat_rate);
  }
}

void key_figures() {
  // Again in turns: six rounds of 50 keys each.
  std::vector<double> vok_keys, cat_keys;
  for (int round = 0; round < rounds(6); ++round) {
    {
      Pty screen, evm;
      pid_t vok = start_native_vok(screen, evm);
      std::vector<double> times = key_latencies(screen, evm, 50);
      vok_keys.insert(vok_keys.end(), times.begin(), times.end());
      stop(vok);
    }
    {
      Pty screen, evm;
      pid_t cat = start({"sh", "-c", "stty raw -echo; exec cat > \"$VOK_COM1\""}, screen, nullptr,
                        evm.path);
      settle(screen.master, 200);
      std::vector<double> times = key_latencies(screen, evm, 50);
      cat_keys.insert(cat_keys.end(), times.begin(), times.end());
      stop(cat);
    }
  }
  std::sort(vok_keys.begin(), vok_keys.end());
  std::sort(cat_keys.begin(), cat_keys.end());
  auto median = [](const std::vector<double>& v) { return v.empty() ? 0 : v[v.size() / 2]; };
  auto worst = [](const std::vector<double>& v) { return v.empty() ? 0 : v.back(); };
  std::printf(
      "key to EVM (300 keys, 2 ms apart): vok median %.0f us, max %.0f us; cat median %.0f us, max "
      "%.0f us; "
      "ratio %.2f (goal: within 1.10, always under 1000 us)\n",
      median(vok_keys), worst(vok_keys), median(cat_keys), worst(cat_keys),
      median(vok_keys) / median(cat_keys));
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  work_folder = make_work_folder();
  if (work_folder.empty()) return 1;
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (measured("idle")) idle_figure();
  if (measured("native")) native_burst_figures();
  if (measured("symbolic")) symbolic_burst_figures();
  if (measured("keys")) key_figures();
  if (measured("startup")) startup_figures();
  remove_folder(work_folder);
  return 0;
}
