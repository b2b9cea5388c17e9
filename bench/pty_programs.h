// What the end-to-end benchmarks share: pseudo-terminals, programs started on them, and
// S-record files to send.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

double now_seconds();
// True with VOK_BENCH_BRIEF set (scripts/run-benchmarks --brief): one short round of
// each figure, to show that the benchmark still runs.
bool bench_brief();

// A pseudo-terminal of 80x25; the benchmark keeps the master (non-blocking) and holds the
// slave open in raw mode.
struct Pty {
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  int master = -1;
  int slave = -1;
  std::string path;
};

// Starts argv in its own session with `screen` as its terminal (and standard input, unless
// stdin_path names another file), VOK_COM1 set to com1, in folder.
pid_t start_program(const std::vector<std::string>& argv, Pty& screen, const char* stdin_path,
                    const std::string& com1, const std::string& folder);
// Reads what arrives on fd within timeout_ms, then what follows at once; the byte count.
size_t drain(int fd, int timeout_ms);
// Reads until nothing has arrived for quiet_ms.
void settle(int fd, int quiet_ms);
// The user and system time a process has used.
double cpu_seconds(pid_t pid);
void stop(pid_t pid);

// Bytes the file puts on the line: each LF goes as CR LF.
size_t line_bytes_of(const std::string& file);
void write_file(const std::string& path, const std::string& text);
// A fresh folder under /tmp holding an empty t.sym (no symbol screen); removed by
// remove_folder.
std::string make_work_folder();
void remove_folder(const std::string& folder);
