#include "symbolic/monitor_commands.h"

#include <cstring>

#include "console/console_output.h"
#include "console/fault_messages.h"
#include "console/screen.h"
#include "symbolic/command_handler.h"
#include "symbolic/evm_reply.h"
#include "symbolic/monitor_dialogue.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/parsing/monitor_command.h"
#include "symbolic/parsing/split_field.h"
#include "terminal/link/board_run.h"
#include "terminal/link/serial_link.h"

namespace {

bool starts_program(const char* word) {
  return std::strcmp(word, "g") == 0 || std::strcmp(word, "p") == 0 || std::strcmp(word, "t") == 0;
}

// The command word, a blank and an argument (an address text or a word of the line).
constexpr size_t kCommandTextSize = 2 * kWordSize;

// Prints eight blanks and sends word, and when argument is not empty a blank and
// argument, as one piece. g, p and t start the user's program: the board runs it until
// it stops, and says so with its prompt.
void send_command_text(const char* word, const char* argument) {
  char text[kCommandTextSize];
  size_t length = 0;
  auto append = [&](const char* piece) {
    size_t n = strnlen(piece, sizeof text - 1 - length);
    std::memcpy(text + length, piece, n);
    length += n;
  };
  append(word);
  if (argument[0] != '\0') {
    append(" ");
    append(argument);
  }
  text[length] = '\0';
  if (starts_program(word)) board_run_begin(text);
  send_monitor_text(text);
}

// asm, g and mm: the rest of the line is one address expression.
int send_with_address(char* word, char* rest, bool then_dialogue) {
  char address[kAddressTextSize];
  char error[kErrorTextSize];
  if (!resolve_expression(rest, address, error)) {
    message_box(0, "%s", error);
    return 0;
  }
  // The dialogue's end is read from the EVM's answers: what it still sends of an
  // earlier command must not be taken for them.
  if (then_dialogue && !show_earlier_output()) return 0;
  send_command_text(word, address);
  link_send_line_end();
  if (then_dialogue) monitor_dialogue();
  return 1;
}

// p and t: the first word of the rest, as typed, is the count.
int send_with_count(char* word, char* rest) {
  char count[kWordSize];
  char dropped[kWordSize];
  split_field(rest, count, sizeof count, dropped, sizeof dropped);
  send_command_text(word, count);
  return 1;
}

void send_word_alone(const char* word) { send_command_text(word, ""); }

int refuse() {
  console_write("\nDue to Motorola EVM differences, this command is not implemented");
  console_write("\nin symbolic mode.  Use native mode.");
  note_fault_message("this command is not implemented in symbolic mode");
  return 1;
}

}  // namespace

int command_asm(char* word, char* rest) { return send_with_address(word, rest, true); }
int command_g(char* word, char* rest) { return send_with_address(word, rest, false); }
int command_mm(char* word, char* rest) { return send_with_address(word, rest, true); }

int command_help(char* word, char*) {
  send_word_alone(word);
  return 1;
}

int command_rd(char* word, char*) {
  send_word_alone(word);
  link_send_line_end();
  return 1;
}

int command_rm(char* word, char*) {
  if (!show_earlier_output()) return 0;
  send_word_alone(word);
  link_send_line_end();
  monitor_dialogue();
  return 1;
}

int command_p(char* word, char* rest) { return send_with_count(word, rest); }
int command_t(char* word, char* rest) { return send_with_count(word, rest); }

int command_bulk(char*, char*) { return refuse(); }
int command_chck(char*, char*) { return refuse(); }
int command_copy(char*, char*) { return refuse(); }
int command_prog(char*, char*) { return refuse(); }
int command_speed(char*, char*) { return refuse(); }
int command_tm(char*, char*) { return refuse(); }
int command_verf(char*, char*) { return refuse(); }
