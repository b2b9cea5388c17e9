#include "symbolic/run_notice.h"

#include <cstring>

#include "console/console_output.h"
#include "console/cursor_column.h"
#include "console/screen_size.h"
#include "console/unattended.h"
#include "terminal/link/board_run.h"

namespace {

struct RunNoticeState {
  bool standing = false;
  uint64_t run_told = 0;  // board_run_starts() of the run the notice was shown for
  uint8_t last_byte = 0;  // the board's last byte shown
};

RunNoticeState state;

}  // namespace

void show_run_notice_when_quiet() {
  if (state.standing || !board_running() || console_unattended()) return;
  if (state.run_told == board_run_starts() || state.last_byte != '\n' || cursor_column() != 1)
    return;
  state.run_told = board_run_starts();
  console_write(kRunNotice);
  console_flush();
  state.standing = true;
}

void take_run_notice_away(const uint8_t* bytes, size_t count) {
  if (count > 0) state.last_byte = bytes[count - 1];
  if (!state.standing) return;
  state.standing = false;
  // Plain blanks over the row, up to the cursor (the notice and the keys typed after it),
  // so that the session log takes the same as the screen.
  int blanks = cursor_column() - 1;
  if (blanks < static_cast<int>(std::strlen(kRunNotice)))
    blanks = static_cast<int>(std::strlen(kRunNotice));
  if (blanks > screen_columns() - 1) blanks = screen_columns() - 1;
  console_put_char('\r');
  for (int i = 0; i < blanks; ++i) console_put_char(' ');
  console_put_char('\r');
}

bool run_notice_standing() { return state.standing; }

void reset_run_notice() { state = RunNoticeState{}; }
