#include "console/fault_messages.h"

#include <cstdarg>
#include <cstdio>

#include "console/console_output.h"
#include "console/unattended.h"

namespace {

// Only so many messages are kept between two takes; a loop that shows one message per
// byte cannot grow the list without end.
constexpr size_t kKeptMessages = 64;

struct FaultMessagesState {
  std::vector<std::string> kept;
};

FaultMessagesState state;

}  // namespace

void note_fault_message(const char* text) {
  if (!console_unattended() || state.kept.size() >= kKeptMessages) return;
  state.kept.emplace_back(text);
}

void show_fault(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  int n = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (n < 0) text[0] = '\0';
  console_printf("\n%s", text);
  note_fault_message(text);
}

std::vector<std::string> take_fault_messages() {
  std::vector<std::string> taken;
  taken.swap(state.kept);
  return taken;
}

void reset_fault_messages() { state = FaultMessagesState{}; }
