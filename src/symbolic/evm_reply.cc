#include "symbolic/evm_reply.h"

#include "console/screen.h"
#include "symbolic/board_output.h"
#include "terminal/link/program_state.h"
#include "terminal/link/received_bytes.h"
#include "terminal/link/serial_link.h"

bool show_earlier_output() {
  // All that was sent has been answered and nothing more has come: the line is quiet.
  const bool answered = board_answered != 0;
  board_answered = 0;
  if (answered && evm_port) {
    evm_port->pump();  // a look at the device itself, whatever the ring last saw
    if (evm_port->receive_waiting() == 0) return true;
  }
  switch (show_until_quiet(symbolic_display(), kEarlierOutputQuietMs, kEarlierOutputLimitMs)) {
    case QuietLine::kQuiet:
      return true;
    case QuietLine::kStillBusy:
      message_box(0, "The EVM is still sending: the command was not sent.");
      return false;
    case QuietLine::kLeft:
      return false;
  }
  return false;
}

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
