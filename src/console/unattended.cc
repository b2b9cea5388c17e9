#include "console/unattended.h"

namespace {

struct AttendanceState {
  bool unattended = false;
};

AttendanceState state;

}  // namespace

bool console_unattended() { return state.unattended; }

void set_console_unattended(bool unattended) { state.unattended = unattended; }

void reset_console_attendance() { state = AttendanceState{}; }
