#include <cstdlib>

#include "platform/break_signal.h"
#include "platform/process_exit.h"
#include "platform/seams.h"
#include "platform/terminal_mode.h"

namespace {

struct ExitState {
  ExitStep step = nullptr;
};

ExitState state;

}  // namespace

void set_exit_step(ExitStep step) { state.step = step; }

void exit_program(int status) {
  if (state.step) state.step();
  if (seams().console) seams().console->flush();
  terminal_hand_back();
  restore_signal_handlers();
  std::exit(status);
}
