#include "symbolic/memory_reader.h"

#include <cstring>

#include "console/console_output.h"
#include "console/screen.h"
#include "console/text_helpers.h"
#include "symbolic/evm_reply.h"
#include "symbolic/parsing/monitor_command.h"
#include "terminal/link/serial_link.h"

namespace {

// Where each byte text starts, counted from the first data digit: two digits and one
// separator per byte.
constexpr size_t kByteStride = 3;

bool ends_word(char c) { return c == ' ' || c == '+' || c == '-' || c == '\0'; }

const char* skip_spaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Appends the word at p to out (length *used), up to a blank, sign or the end; false
// when it does not fit.
bool copy_word(const char** p, char* out, size_t* used) {
  while (!ends_word(**p)) {
    if (*used + 1 >= kArgumentSize) return false;
    out[(*used)++] = *(*p)++;
  }
  out[*used] = '\0';
  return true;
}

bool refuse_offset() {
  console_write("\n Expected an offset.");
  return false;
}

}  // namespace

ScanEnd scan_address_argument(const char** cursor, char* out) {
  const char* p = skip_spaces(*cursor);
  size_t used = 0;
  out[0] = '\0';
  ScanEnd end = ScanEnd::kComplete;
  if (!copy_word(&p, out, &used)) {
    end = ScanEnd::kTooLong;
  } else if (*p == '\0' || *(p = skip_spaces(p)) == '\0') {
    end = ScanEnd::kEnded;
  } else if (*p == '+' || *p == '-') {
    if (used + 1 >= kArgumentSize) {
      end = ScanEnd::kTooLong;
    } else {
      out[used++] = *p;
      out[used] = '\0';
      while (*p == '+' || *p == '-') ++p;
      if (*p == '\0') {
        end = ScanEnd::kNoOffset;
      } else {
        p = skip_spaces(p);
        if (!copy_word(&p, out, &used)) end = ScanEnd::kTooLong;
      }
    }
  }
  *cursor = p;
  return end;
}

bool resolve_argument(char* argument, char* address) {
  char error[kErrorTextSize];
  if (resolve_expression(argument, address, error)) return true;
  message_box(0, "%s", error);
  return false;
}

bool gather_memory_range(const char* rest, MemoryRange* range) {
  char first[kArgumentSize];
  char second[kArgumentSize] = "";
  const char* cursor = rest;
  ScanEnd end = scan_address_argument(&cursor, first);
  if (end == ScanEnd::kNoOffset || end == ScanEnd::kTooLong) return refuse_offset();
  if (end == ScanEnd::kComplete) {
    end = scan_address_argument(&cursor, second);
    if (end == ScanEnd::kNoOffset || end == ScanEnd::kTooLong) return refuse_offset();
  }
  range->has_second = second[0] != '\0';
  if (!resolve_argument(first, range->first)) return false;
  return !range->has_second || resolve_argument(second, range->second);
}

void send_memory_display(const MemoryRange& range) {
  char command[3 * kAddressTextSize];
  std::strcpy(command, "md ");
  std::strcat(command, range.first);
  if (range.has_second) {
    std::strcat(command, " ");
    std::strcat(command, range.second);
  }
  send_monitor_text(command);
}

bool parse_memory_dump(const char* reply, MemoryBytes* bytes) {
  const char* line = std::strchr(reply, '\n');  // past the echo of the command
  if (!line) return false;
  const char* data = std::strchr(line + 1, ' ');  // past the dump line's address
  if (!data) return false;
  while (*data == ' ' || *data == '\t') ++data;
  size_t needed = (kMemoryByteCount - 1) * kByteStride + 2;
  if (strnlen(data, needed) < needed) return false;
  for (int i = 0; i < kMemoryByteCount; ++i) {
    bytes->text[i][0] = data[i * kByteStride];
    bytes->text[i][1] = data[i * kByteStride + 1];
    bytes->text[i][2] = '\0';
  }
  return true;
}

bool read_memory_bytes(const char* rest, MemoryBytes* bytes) {
  MemoryRange range;
  if (!gather_memory_range(rest, &range)) return false;
  if (!show_earlier_output()) return false;
  send_memory_display(range);
  link_send_line_end();

  // A long dump is read to its prompt but kept only as far as the buffer holds.
  char reply[kReplySize];
  size_t used = 0;
  for (;;) {
    int byte = next_evm_byte();
    if (byte < 0) return false;
    if (used + 1 < kReplySize) {
      reply[used++] = byte == kPrompt ? kShownPrompt : static_cast<char>(byte);
    }
    if (byte == kPrompt) break;
  }
  reply[used] = '\0';
  return parse_memory_dump(reply, bytes);
}
