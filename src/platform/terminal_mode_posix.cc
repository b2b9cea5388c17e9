#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "platform/terminal_mode.h"

namespace {

// What the board may have switched on, undone. DECSC first and DECRC after the scroll
// region keep the cursor where the sign-off left it (leaving the alternate screen and
// setting the scroll region both move it); the cursor is shown and SI sent after DECRC,
// which on some terminals brings back the visibility and character set saved with it.
constexpr char kUndoBoardModes[] =
    "\x1b"
    "7"                                          // save the cursor
    "\x1b[?1049l"                                // main screen
    "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l"  // mouse reports off
    "\x1b[?1005l\x1b[?1006l\x1b[?1015l"          // and their encodings
    "\x1b[?1l"                                   // cursor keys send ESC [ again
    "\x1b>"                                      // the keypad sends its digits
    "\x1b[?7h"                                   // auto-wrap on
    "\x1b[4l"                                    // insert mode off
    "\x1b[r"                                     // the whole screen scrolls
    "\x1b"
    "8"            // the cursor back
    "\x1b[?25h"    // cursor shown
    "\x0f"         // G0 (SI)
    "\x1b[23;0t";  // the title saved at the start back
// The terminal's title (and icon name) kept on its own stack while vok has the terminal,
// taken back by the last of kUndoBoardModes; a terminal without the stack ignores both.
constexpr char kSaveTitle[] = "\x1b[22;0t";

struct TerminalModeState {
  struct termios saved_mode;
  struct termios raw_mode;
  volatile std::sig_atomic_t mode_saved = 0;
};
TerminalModeState state;

void make_raw(struct termios* t) {
  t->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t->c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
}

// Only async-signal-safe calls: this runs in the crash and stop handlers too.
void write_sequences(const char* data, size_t left) {
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    left -= static_cast<size_t>(n);
  }
}

void write_undo_sequences() { write_sequences(kUndoBoardModes, sizeof kUndoBoardModes - 1); }
void write_save_title() { write_sequences(kSaveTitle, sizeof kSaveTitle - 1); }

}  // namespace

bool terminal_enter_raw() {
  if (state.mode_saved) return true;
  if (tcgetattr(STDIN_FILENO, &state.saved_mode) != 0) return false;
  state.raw_mode = state.saved_mode;
  make_raw(&state.raw_mode);
  state.mode_saved = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &state.raw_mode);
  write_save_title();
  return true;
}

namespace {

// Puts back the mode saved by terminal_enter_raw; safe to call more than once and from
// a signal handler.
void terminal_restore() {
  if (state.mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &state.saved_mode);
}

}  // namespace

void terminal_hand_back() {
  if (!state.mode_saved) return;
  int saved_errno = errno;
  terminal_restore();
  write_undo_sequences();
  errno = saved_errno;
}

void terminal_reenter_raw() {
  if (!state.mode_saved) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &state.raw_mode);
  write_save_title();  // taken back again by the next hand-back
}

bool terminal_in_foreground() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground < 0 || foreground == getpgrp();
}

void terminal_take_foreground() {
  if (terminal_in_foreground()) return;
  sigset_t hold, mask;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  sigprocmask(SIG_BLOCK, &hold, &mask);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

namespace {

bool size_of(int fd, struct winsize* size) {
  return fd >= 0 && ioctl(fd, TIOCGWINSZ, size) == 0 && size->ws_row != 0 && size->ws_col != 0;
}

}  // namespace

bool terminal_size(int* rows, int* columns) {
  // Standard output first, then the controlling terminal by whichever stream is one:
  // the screen of vok | tee log is the terminal's, not the pipe's.
  struct winsize size;
  bool known = size_of(STDOUT_FILENO, &size) || size_of(STDIN_FILENO, &size) ||
               size_of(STDERR_FILENO, &size);
  if (!known) {
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    known = size_of(tty, &size);
    if (tty >= 0) close(tty);
  }
  if (!known) return false;
  *rows = size.ws_row;
  *columns = size.ws_col;
  return true;
}

void reset_terminal_mode_state() {
  terminal_restore();
  state.mode_saved = 0;
}
