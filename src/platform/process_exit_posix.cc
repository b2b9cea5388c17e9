#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/terminal_mode.h"
#include "platform/uucp_lock.h"

namespace {

struct ExitState {
  ExitStep step = nullptr;
};

ExitState state;

}  // namespace

void set_exit_step(ExitStep step) { state.step = step; }

void exit_program(int status, const char* last_line) {
  if (state.step) state.step();
  if (seams().console) seams().console->flush();
  terminal_hand_back();
  release_uucp_locks();
  restore_signal_handlers();
  if (last_line) {
    ssize_t ignored = ::write(STDERR_FILENO, last_line, std::strlen(last_line));
    (void)ignored;
  }
  std::exit(status);
}
