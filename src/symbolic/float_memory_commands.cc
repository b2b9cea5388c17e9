#include "symbolic/float_memory_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "symbolic/command_handler.h"
#include "symbolic/evm_reply.h"
#include "symbolic/float_commands.h"
#include "symbolic/memory_reader.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/parsing/monitor_command.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

constexpr int kMostBytes = 5;

// Sends text, then CR and LF, and waits for the monitor's prompt.
bool send_line(const char* text) {
  link_send_text(evm_port, text, std::strlen(text));
  link_send_line_end();
  return wait_for_prompt();
}

// The bytes to store in the order of increasing address; returns their count.
int value_bytes(FloatForm form, const EncodedValue& value, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value.word >> (24 - 8 * i));
  if (form == FloatForm::kIeee) return 4;
  bytes[4] = value.sign_byte;
  return 5;
}

// The value is converted and shown before the address is looked at, and nothing goes
// to the EVM unless both are good. Bytes already stored stay stored when the EVM stops
// answering part way.
int store_value(char* rest, FloatForm form) {
  if (rest[0] == '\0') return 0;
  char value_word[kWordSize];
  char* address_text = rest + copy_value_word(rest, value_word, sizeof value_word);
  while (*address_text == ' ') ++address_text;

  EncodedValue value;
  if (!encode_decimal_text(value_word, value_word, form, &value)) return 0;
  print_encoded_value(form, value);
  uint8_t bytes[kMostBytes];
  int count = value_bytes(form, value, bytes);

  char address[kAddressTextSize];
  if (!resolve_argument(address_text, address)) return 0;
  // The prompts counted below must be answers to these lines, not to what came before.
  if (!show_earlier_output()) return 0;
  char command[kAddressTextSize + 4];
  std::snprintf(command, sizeof command, "mm %s", address);
  send_monitor_text(command);
  if (!send_line("")) return 0;
  for (int i = 0; i < count; ++i) {
    char line[4];
    std::snprintf(line, sizeof line, "%02x%s", bytes[i], i == count - 1 ? "." : "");
    if (!send_line(line)) return 0;
  }
  return 1;
}

}  // namespace

int command_dfto(char*, char* rest) { return store_value(rest, FloatForm::kIeee); }

int command_dffto(char*, char* rest) { return store_value(rest, FloatForm::kFunction); }
