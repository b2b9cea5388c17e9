#include <errno.h>
#include <signal.h>

#include <cstring>

#include "platform/break_signal.h"
#include "platform/terminal_mode.h"
#include "platform/uucp_lock.h"

namespace {

constexpr int kEndSignals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kMostHandled = 128;

struct SavedAction {
  int signal_number;
  struct sigaction action;
};

// Everything the handlers share with the program; the flags are written in one store.
struct SignalState {
  BreakFlag* break_flag = nullptr;
  volatile std::sig_atomic_t termination = 0;
  volatile std::sig_atomic_t termination_signalled = 0;
  volatile std::sig_atomic_t redraw_due = 0;
  volatile std::sig_atomic_t resize_due = 0;
  volatile std::sig_atomic_t child_has_terminal = 0;
  SavedAction saved[kMostHandled];
  int saved_count = 0;
};
SignalState state;

void on_ctrl_break(int) {
  if (state.break_flag) *state.break_flag = 1;
}

void on_end_signal(int) {
  state.termination = 1;
  state.termination_signalled = 1;
}

// The terminal has a new size: the next wait lays the screen out again.
void on_resize_signal(int) { state.resize_due = 1; }

// The terminal goes back to the user, and the port to the other programs, before the
// default action kills the program.
void on_crash_signal(int signal_number) {
  terminal_hand_back();
  release_uucp_locks();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Raw mode again, and the screen is drawn again by the next wait. In the background the
// terminal is not touched: the shell's mode stays until vok is the foreground job again.
void take_terminal_again() {
  if (state.child_has_terminal) return;
  if (terminal_in_foreground()) terminal_reenter_raw();
  state.redraw_due = 1;
}

void on_continue_signal(int) {
  int saved_errno = errno;
  take_terminal_again();
  errno = saved_errno;
}

// The terminal as vok found it, then the stop itself with the signal that came, so the
// shell reports it as it would for any job. A process group that no shell controls
// discards that stop: the program then simply goes on.
void on_stop_signal(int signal_number) {
  int saved_errno = errno;
  bool own_terminal = !state.child_has_terminal;
  if (own_terminal && terminal_in_foreground()) terminal_hand_back();
  struct sigaction stop, handler;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal_number, &stop, &handler);
  sigset_t unblock, mask;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, &mask);
  raise(signal_number);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  sigaction(signal_number, &handler, nullptr);
  if (own_terminal) take_terminal_again();
  errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), int flags) {
  if (state.saved_count >= kMostHandled) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The stop and continue handlers never run inside one another.
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGCONT);
  action.sa_flags = flags;
  SavedAction& slot = state.saved[state.saved_count];
  slot.signal_number = signal_number;
  if (sigaction(signal_number, &action, &slot.action) == 0) ++state.saved_count;
}

}  // namespace

void install_signal_handlers(BreakFlag* flag) {
  if (state.saved_count > 0) return;
  state.break_flag = flag;
  // No SA_RESTART: a signal must interrupt the poll() of a wait so it is seen at once.
  install(SIGINT, on_ctrl_break, 0);
  for (int s : kEndSignals) install(s, on_end_signal, 0);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s, on_end_signal, 0);
  for (int s : kCrashSignals) install(s, on_crash_signal, SA_RESETHAND | SA_NODEFER);
  for (int s : kStopSignals) install(s, on_stop_signal, 0);
  install(SIGCONT, on_continue_signal, 0);
  install(SIGWINCH, on_resize_signal, 0);
  install(SIGPIPE, SIG_IGN, 0);
}

void restore_signal_handlers() {
  for (int i = state.saved_count - 1; i >= 0; --i)
    sigaction(state.saved[i].signal_number, &state.saved[i].action, nullptr);
  state.saved_count = 0;
}

void note_break_key() {
  if (state.break_flag) *state.break_flag = 1;
}

bool termination_requested() { return state.termination != 0; }
bool termination_signalled() { return state.termination_signalled != 0; }
void request_termination() { state.termination = 1; }

bool take_redraw_request() {
  if (!state.redraw_due) return false;
  state.redraw_due = 0;
  return true;
}

bool take_resize_request() {
  if (!state.resize_due) return false;
  state.resize_due = 0;
  return true;
}

void set_child_has_terminal(bool child_has_terminal) {
  state.child_has_terminal = child_has_terminal ? 1 : 0;
}

void reset_signal_state() {
  restore_signal_handlers();
  state.break_flag = nullptr;
  state.termination = 0;
  state.termination_signalled = 0;
  state.redraw_due = 0;
  state.resize_due = 0;
  state.child_has_terminal = 0;
}
