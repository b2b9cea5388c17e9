#include <signal.h>

#include <cstring>

#include "platform/break_signal.h"
#include "platform/terminal_mode.h"

namespace {

BreakFlag* break_flag = nullptr;
volatile std::sig_atomic_t termination = 0;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct SavedAction {
  int signal_number;
  struct sigaction action;
};
SavedAction saved[1 + 2 + 5];
int saved_count = 0;

void on_ctrl_break(int) {
  if (break_flag) *break_flag = 1;
}

void on_end_signal(int) { termination = 1; }

// The terminal goes back to the user before the default action kills the program.
void on_crash_signal(int signal_number) {
  terminal_restore();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  SavedAction& slot = saved[saved_count++];
  slot.signal_number = signal_number;
  sigaction(signal_number, &action, &slot.action);
}

}  // namespace

void install_signal_handlers(BreakFlag* flag) {
  if (saved_count > 0) return;
  break_flag = flag;
  // No SA_RESTART: a break must interrupt the poll() of a wait so it is seen at once.
  install(SIGINT, on_ctrl_break, 0);
  for (int s : kEndSignals) install(s, on_end_signal, 0);
  for (int s : kCrashSignals) install(s, on_crash_signal, SA_RESETHAND | SA_NODEFER);
}

void restore_signal_handlers() {
  for (int i = saved_count - 1; i >= 0; --i)
    sigaction(saved[i].signal_number, &saved[i].action, nullptr);
  saved_count = 0;
}

bool termination_requested() { return termination != 0; }
void request_termination() { termination = 1; }
void clear_termination_request() { termination = 0; }
