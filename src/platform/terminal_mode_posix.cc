#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal_mode.h"

namespace {

struct termios saved_mode;
bool mode_saved = false;
struct termios raw_mode;

void make_raw(struct termios* t) {
  t->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t->c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  t->c_lflag |= ISIG;
  t->c_cc[VQUIT] = _POSIX_VDISABLE;
  t->c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
  t->c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  t->c_cc[VINTR] = 3;
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
}

}  // namespace

bool terminal_enter_raw() {
  if (mode_saved) return true;
  if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return false;
  mode_saved = true;
  raw_mode = saved_mode;
  make_raw(&raw_mode);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
  return true;
}

void terminal_restore() {
  if (mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
}

void terminal_reenter_raw() {
  if (mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
}

bool terminal_size(int* rows, int* columns) {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return false;
  *rows = size.ws_row;
  *columns = size.ws_col;
  return true;
}
