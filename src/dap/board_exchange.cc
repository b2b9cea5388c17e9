/*
 * Talks to the board's monitor over the serial link: sends a command line, then collects bytes
 * until the prompt shows that the answer is complete. Memory and register access are built on that
 * exchange, by composing monitor commands and parsing their text. The functions share the global
 * evm_port, and an exchange relies on the previous one having consumed its prompt; board_settle
 * clears the line when that is not certain. An answer that arrives but cannot be used is also
 * reported as kTimedOut.
 */
#include "dap/board_exchange.h"

#include <cstdio>
#include <cstring>

#include "platform/break_signal.h"
#include "platform/seams.h"
#include "platform/wait.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

// A control byte: the monitor drops it at its command level and ends a run on it.
constexpr char kAbortByte = 0x03;
// A line quiet this long holds nothing more of an answer (a prompt takes 3 ms at 9600).
constexpr int kQuietMs = 100;

int64_t now_ms() { return seams().clock->now_ms(); }

// Bytes are read one at a time so that the prompt ends the answer exactly: what follows
// it belongs to the next exchange.
int take_byte() {
  // -1 stands for both no port and nothing received; read_until tells them apart through
  // board_link_gone.
  if (!evm_port) return -1;
  uint16_t word = link_poll_char(evm_port);
  return (word & SerialKit::kNothingReceived) ? -1 : (word & 0xFF);
}

// Reads into *text until done(*text) holds; waits at most timeout_ms in all.
template <typename Done>
Exchange read_until(std::string* text, int timeout_ms, Done done) {
  // One deadline covers the whole read, so bytes that trickle in do not extend it. Bytes already
  // received are taken before the link and the clock are looked at, so an answer that came in just
  // before the link was lost is still used.
  const int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    int byte = take_byte();
    if (byte >= 0) {
      text->push_back(static_cast<char>(byte));
      if (done(*text)) return Exchange::kAnswered;
      continue;
    }
    if (board_link_gone()) return Exchange::kLinkLost;
    int64_t left = deadline - now_ms();
    if (left <= 0 || termination_requested()) return Exchange::kTimedOut;
    wait_for_activity(evm_port, static_cast<int>(left));
  }
}

// The prompt of the command level: a '>' at the start of a line (the sub-modes end
// their lines in " >").
bool ends_in_prompt(const std::string& text) {
  // The n == 1 case accepts a prompt that is the first byte read, when no line end precedes it.
  size_t n = text.size();
  return n >= 1 && text[n - 1] == kPrompt && (n == 1 || text[n - 2] == '\n');
}

bool ends_in_sub_prompt(const std::string& text) {
  size_t n = text.size();
  return n >= 2 && text[n - 1] == kPrompt && text[n - 2] == ' ';
}

// The answer of a command: after the echo's line end, up to the prompt, without CRs.
std::string answer_of(const std::string& text) {
  // "md 0100 0100\r\n0100 3F\r\n>" becomes "0100 3F": the echo goes with the first line end, the
  // loop stops before the final '>', and the last line end is removed.
  size_t from = text.find('\n');
  std::string answer;
  for (size_t i = from == std::string::npos ? 0 : from + 1; i + 1 < text.size(); ++i) {
    if (text[i] != '\r') answer.push_back(text[i]);
  }
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

void send_text(const std::string& text) {
  if (evm_port) link_send_text(evm_port, text.c_str(), text.size());
}

// digits is a minimum: a larger value prints wider, so callers must pass one that fits.
std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The bytes of md's dump lines ("AAAA BB BB ..."), placed by address.
void take_dump(const std::string& answer, uint16_t first, size_t count, std::vector<uint8_t>* bytes,
               std::vector<bool>* seen) {
  size_t from = 0;
  while (from < answer.size()) {
    size_t end = answer.find('\n', from);
    if (end == std::string::npos) end = answer.size();
    std::string line = answer.substr(from, end - from);
    from = end + 1;
    unsigned address = 0;
    int used = 0;
    // %n is not counted in sscanf's result, hence 1 for a match. Lines that do not begin with a
    // four-character address are passed over.
    if (std::sscanf(line.c_str(), "%4x%n", &address, &used) != 1 || used != 4) continue;
    const char* cursor = line.c_str() + used;
    unsigned value = 0;
    int step = 0;
    while (std::sscanf(cursor, " %2x%n", &value, &step) == 1) {
      // The subtraction wraps in 16 bits, so one comparison rejects addresses on either side of
      // the range. With first 0x0105, a byte at 0x0100 gets place 0xFFFB and is skipped, while
      // 0x0105 gets place 0.
      size_t place = static_cast<uint16_t>(address - first);
      if (place < count) {
        (*bytes)[place] = static_cast<uint8_t>(value);
        (*seen)[place] = true;
      }
      ++address;
      cursor += step;
    }
  }
}

}  // namespace

// A lost device with received bytes still waiting does not count as gone yet, so the end of its
// output can be read.
bool board_link_gone() {
  return evm_port == nullptr || (evm_port->device_lost() && evm_port->receive_waiting() == 0);
}

// Takes what has already arrived, without waiting for more.
std::string board_take_waiting() {
  std::string text;
  for (int byte = take_byte(); byte >= 0; byte = take_byte())
    text.push_back(static_cast<char>(byte));
  return text;
}

// *answer is filled even when the result is not kAnswered, and then holds only part of the answer.
Exchange board_exchange(const std::string& line, std::string* answer, int timeout_ms) {
  send_text(line);
  link_send_line_end();
  std::string text;
  Exchange result = read_until(&text, timeout_ms, ends_in_prompt);
  *answer = answer_of(text);
  return result;
}

// An empty line makes the monitor prompt again; the text before the prompt is discarded.
Exchange board_sync(int timeout_ms) {
  link_send_line_end();
  std::string text;
  return read_until(&text, timeout_ms, ends_in_prompt);
}

Exchange board_settle(int timeout_ms, bool send_line_end) {
  if (send_line_end) link_send_line_end();
  std::string text;
  Exchange result = read_until(&text, timeout_ms, ends_in_prompt);
  if (result != Exchange::kAnswered) return result;
  // Until the line is quiet: a prompt still on its way belongs to no exchange.
  for (;;) {
    text.clear();
    // The condition never holds, so this reads for the full kQuietMs. Any byte in that time starts
    // another round.
    Exchange more = read_until(&text, kQuietMs, [](const std::string&) { return false; });
    if (more == Exchange::kLinkLost) return more;
    if (text.empty()) return Exchange::kAnswered;
  }
}

// Does not wait for a prompt, so the output is left for the caller to read.
void board_start(const std::string& line) {
  send_text(line);
  link_send_line_end();
}

void board_abort() {
  if (evm_port) link_send_char(evm_port, kAbortByte);
}

// Reads in pieces of at most 256 bytes: 300 bytes from 0x0100 become "md 0100 01FF" and "md 0200
// 022B". The time allowed grows by 4 ms a byte. After a failure, bytes not read are 0.
Exchange board_read_memory(uint16_t address, size_t count, std::vector<uint8_t>* bytes) {
  bytes->assign(count, 0);
  if (count == 0) return Exchange::kAnswered;
  std::vector<bool> seen(count, false);
  constexpr size_t kPiece = 256;
  for (size_t done = 0; done < count; done += kPiece) {
    size_t piece = std::min(kPiece, count - done);
    uint16_t first = static_cast<uint16_t>(address + done);
    uint16_t last = static_cast<uint16_t>(first + piece - 1);
    std::string answer;
    Exchange result = board_exchange("md " + hex(first, 4) + " " + hex(last, 4), &answer,
                                     kAnswerMs + static_cast<int>(piece) * 4);
    if (result != Exchange::kAnswered) return result;
    std::vector<uint8_t> part(piece, 0);
    std::vector<bool> part_seen(piece, false);
    take_dump(answer, first, piece, &part, &part_seen);
    for (size_t i = 0; i < piece; ++i) {
      (*bytes)[done + i] = part[i];
      seen[done + i] = part_seen[i];
    }
  }
  // A prompt alone does not prove that the dump was complete; a byte missing from it fails the
  // read.
  for (bool one : seen) {
    if (!one) return Exchange::kTimedOut;
  }
  return Exchange::kAnswered;
}

// Each run of equal bytes takes one fill command: 00 00 FF at 0x0080 becomes "bf 0080 0081 00" and
// "bf 0082 0082 FF". Runs written before a failure stay written.
Exchange board_write_memory(uint16_t address, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t end = i + 1;
    while (end < bytes.size() && bytes[end] == bytes[i]) ++end;
    uint16_t first = static_cast<uint16_t>(address + i);
    uint16_t last = static_cast<uint16_t>(address + end - 1);
    std::string answer;
    Exchange result = board_exchange(
        "bf " + hex(first, 4) + " " + hex(last, 4) + " " + hex(bytes[i], 2), &answer, kAnswerMs);
    if (result != Exchange::kAnswered) return result;
    if (answer.find("ILLEGAL") != std::string::npos) return Exchange::kTimedOut;
    i = end;
  }
  return Exchange::kAnswered;
}

Exchange board_read_registers(BoardRegisters* registers) {
  std::string answer;
  Exchange result = board_exchange("rd", &answer, kAnswerMs);
  if (result == Exchange::kAnswered && !find_register_line(answer, registers))
    return Exchange::kTimedOut;
  return result;
}

// Walks through the monitor's five register entries, sending the value at index and an empty entry
// elsewhere. All five must be answered before the command-level prompt returns.
Exchange board_set_register(int index, unsigned value) {
  constexpr int kRegisters = 5;
  send_text("rm");
  link_send_line_end();
  std::string text;
  for (int i = 0; i < kRegisters; ++i) {
    // text keeps growing across the rounds, but the condition is tested only after a new byte, so
    // the previous sub-prompt cannot match again.
    Exchange result = read_until(&text, kAnswerMs, ends_in_sub_prompt);
    if (result != Exchange::kAnswered) return result;
    // Entries 0 and 3 take four hex digits, the others two.
    const bool wide = i == 0 || i == 3;
    send_text(i == index ? hex(value, wide ? 4 : 2) : "");
    send_text("\r");
  }
  return read_until(&text, kAnswerMs, ends_in_prompt);
}
