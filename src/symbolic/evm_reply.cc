#include "symbolic/evm_reply.h"

#include "console/screen.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

int next_evm_byte() {
  int byte = link_wait_char(evm_port, kEvmAnswerMs, true);
  if (byte >= 0) return byte;
  message_box(0, "No answer from the EVM.");
  return -1;
}

bool wait_for_prompt() {
  for (;;) {
    int byte = next_evm_byte();
    if (byte < 0) return false;
    if (byte == kPrompt) return true;
  }
}
