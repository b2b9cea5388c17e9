// End-to-end harness: runs the real vok on a pseudo-terminal (80x25 unless told) with its COM1 on
// a second pseudo-terminal that the test holds as the EVM, and reads the screen through
// libvterm. With VOK_UNDER_VALGRIND=1 in the environment the program runs under
// valgrind's memcheck (errors and leaks end it with status 99) and every wait is longer.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_folder.h"

struct VTerm;
struct VTermScreen;

// A pseudo-terminal pair: the test keeps the master; the slave has a path.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }
  // Opens the slave side once and keeps it open, so the master never sees a hang-up
  // while the program has its port closed; the slave starts in raw mode.
  void hold_slave_raw();
  int held_slave() const { return held_slave_; }

 private:
  int master_ = -1;
  int held_slave_ = -1;
  std::string slave_path_;
};

struct VokOptions {
  std::vector<std::string> arguments;              // after the program name
  std::map<std::string, std::string> environment;  // added to (or replacing) the test's
  std::string working_directory;                   // empty: a fresh temporary folder
  bool evm_port = true;                            // VOK_COM1 on the EVM pseudo-terminal
  int rows = 25;
  int columns = 80;
  std::string program = VOK_BINARY;
  // Runs vok as a job-control shell runs a job: the harness's stand-in shell leads the
  // session, and vok gets a process group of its own that is the terminal's foreground
  // group, so stop signals stop it as under bash (a session of vok alone would discard
  // them). The options below belong to such a job.
  bool as_job = false;
  // A command that vok's standard output goes through, in vok's process group, as in
  // `vok | tee log`; its own output is the terminal.
  std::vector<std::string> output_through;
  // A program started first in vok's process group (a board started by the same script).
  std::vector<std::string> companion;
  // vok starts once this path exists (the companion's link), waiting up to 5 s.
  std::string start_after_path;
};

// vok in folder with its COM1 on port (a board's link, a pseudo-terminal's path).
inline VokOptions options_on_port(const std::string& folder, const std::string& port) {
  VokOptions options;
  options.working_directory = folder;
  options.evm_port = false;
  options.environment["VOK_COM1"] = port;
  return options;
}

class VokSession {
 public:
  explicit VokSession(const VokOptions& options = {});
  ~VokSession();
  VokSession(const VokSession&) = delete;
  VokSession& operator=(const VokSession&) = delete;

  // Typing: the bytes a terminal sends for the keys (e.g. "\x1b[A" for Up).
  void type(const std::string& keys);
  // Bytes from the EVM to vok.
  void evm_send(const std::string& bytes);
  // Called for each byte vok sends to the EVM (a scripted EVM).
  std::function<void(VokSession&, unsigned char)> evm_responder;

  // Reads what has arrived, for up to timeout_ms (0: only what is there).
  void pump(int timeout_ms);
  // Pumps until condition() holds or timeout_ms passes; returns the condition.
  bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);
  bool wait_for_text(const std::string& text, int timeout_ms = 5000);
  bool wait_for_evm(const std::string& bytes, int timeout_ms = 5000);
  // Pumps until nothing has arrived for quiet_ms.
  void settle(int quiet_ms = 200);
  // Once the program has ended or stopped: reads everything it wrote to its terminal.
  // A mark written to the terminal after it lands behind the program's last byte, so
  // reading up to the mark reads all; the mark itself is not shown. False when the mark
  // did not come back within timeout_ms.
  bool read_all_written(int timeout_ms = 5000);

  // The terminal takes a new size, as when its window is resized: the screen model
  // first, then the pseudo-terminal, whose size change sends vok SIGWINCH.
  void resize(int rows, int columns);
  int rows() const;
  int columns() const;

  // Row 1..25 of the screen, trailing blanks removed.
  std::string screen_row(int row);
  // The text at (row, column), 1-based, of the given length.
  std::string screen_at(int row, int column, int length);
  std::string screen_text();
  // 1-based cursor position.
  int cursor_row();
  int cursor_column();

  // True when vok's COM1 is this session's EVM line, so that what vok sends the EVM
  // comes here (not when the options or the arguments name another port).
  bool holds_evm_line() const { return holds_evm_line_; }
  const std::string& evm_received() const { return evm_received_; }
  void clear_evm_received() { evm_received_.clear(); }
  const std::string& output() const { return output_; }

  // Waits for the program to end; the exit status, 128+signal, or -1 on time-out.
  int wait_exit(int timeout_ms = 5000);
  bool running();
  pid_t pid() const { return pid_; }
  void send_signal(int signal_number);
  // The processes of a job beside vok (output_through, companion), -1 when absent.
  pid_t output_pid() const { return output_pid_; }
  pid_t companion_pid() const { return companion_pid_; }
  // The terminal's foreground process group.
  pid_t foreground_group() const;
  // Writes bytes to the screen model as if the program had (probing what state the
  // program left the terminal in).
  void feed_screen(const std::string& bytes);
  // Terminal properties the program set, as the screen model holds them.
  bool alternate_screen() const { return terminal_flags_[0] != 0; }
  bool cursor_visible() const { return terminal_flags_[1] != 0; }
  int mouse_mode() const { return terminal_flags_[2]; }  // 0: no mouse reports
  // The mode of the program's terminal, as the program leaves it.
  struct termios terminal_mode() const;
  // The mode the terminal had before the program started.
  const struct termios& initial_mode() const { return initial_mode_; }
  const std::string& directory() const { return directory_; }
  PseudoTerminal& evm() { return evm_; }
  PseudoTerminal& screen_pty() { return screen_; }

 private:
  void start(const VokOptions& options);
  [[noreturn]] void run_job(const VokOptions& options, int report_fd);
  void read_job_pids(int report_fd);
  void reap(bool block);
  PseudoTerminal screen_;
  PseudoTerminal evm_;
  VTerm* vterm_ = nullptr;
  VTermScreen* vterm_screen_ = nullptr;
  pid_t pid_ = -1;
  pid_t waited_pid_ = -1;  // the process whose end is the session's end (vok, or its shell)
  pid_t output_pid_ = -1;
  pid_t companion_pid_ = -1;
  int terminal_flags_[3] = {0, 1, 0};  // alternate screen, cursor visible, mouse mode
  int exit_status_ = -1;
  bool exited_ = false;
  bool holds_evm_line_ = false;
  std::unique_ptr<TempFolder> own_folder_;  // when the test gave no working directory
  std::string directory_;
  std::string evm_received_;
  std::string output_;
  struct termios initial_mode_ = {};
};

// Several sessions at once, for cases that each wait out a real time-out: waits on all
// their lines and screens together, pumping each as its bytes come, until condition()
// holds or timeout_ms passes; returns the condition.
bool wait_until_all(const std::vector<VokSession*>& sessions,
                    const std::function<bool()>& condition, int timeout_ms);

// True when the parts of a terminal mode that vok changes are the same in a and b.
bool same_terminal_mode(const struct termios& a, const struct termios& b);

// The state of a process from /proc ('R', 'S', 'T' stopped, 'Z'...), or 0 when gone.
char process_state(pid_t pid);
// The processes whose parent is pid.
std::vector<pid_t> child_processes(pid_t pid);
// A terminal mode written out field by field, as `stty -g` does, for comparing and
// showing whole modes.
std::string stty_g(const struct termios& mode);

// What vok wrote with its line ends made blanks (CRs dropped): a message that vok broke
// between words to fit the screen reads as one line again.
std::string as_one_line(const std::string& written);
