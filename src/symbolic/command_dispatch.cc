#include "symbolic/command_dispatch.h"

#include <cstring>

#include "console/console_output.h"
#include "console/fault_messages.h"
#include "console/notice_lines.h"
#include "console/text_helpers.h"
#include "symbolic/line_editor.h"
#include "symbolic/parsing/split_field.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

const CommandEntry* find_command(const char* word) {
  int low = 0;
  int high = kCommandCount - 1;
  while (high >= low) {
    int middle = (low + high) / 2;
    int order = std::strcmp(word, command_table[middle].name);
    if (order < 0) {
      high = middle - 1;
    } else if (order > 0) {
      low = middle + 1;
    } else {
      return &command_table[middle];
    }
  }
  return nullptr;
}

namespace {

// While the link is down every byte for the board is dropped (with the bell): a line
// that had something for it says, in one line, that the board did not get it.
void run_handler(const CommandEntry& entry, char* word, char* rest) {
  const bool down = evm_port != nullptr && evm_port->device_lost();
  if (down) evm_port->clear_stalled();
  entry.handler(word, rest);
  if (down && evm_port != nullptr && evm_port->stalled())
    show_fault("The link to the board is down: the line was not sent.");
}

}  // namespace

void dispatch_command_line() {
  lower_case_text(command_line);
  char word[kWordSize];
  char rest[kWordSize];
  if (!split_field(command_line, word, sizeof word, rest, sizeof rest)) {
    // A cut word or rest would be another command than the one typed (dfto with a long
    // value would write to an address made of its digits): nothing of it is done.
    show_fault(
        "Line too long: the command word and the rest may have at most %zu"
        " characters each.",
        kWordSize - 1);
  } else if (const CommandEntry* entry = find_command(word)) {
    run_handler(*entry, word, rest);
  } else {
    show_fault("Illegal Command (%s).", word);
  }
  write_notice_lines();  // what reading a file had to say (src, a symbol file read again)
  link_send_line_end();
}
