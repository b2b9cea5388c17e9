#include "symbolic/board_output.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "console/board_controls.h"
#include "console/console_output.h"
#include "console/unattended.h"
#include "console/visible_text.h"
#include "platform/seams.h"
#include "symbolic/nearest_symbol.h"
#include "symbolic/source_beside_answers.h"
#include "symbols/listing_file.h"
#include "terminal/link/serial_link.h"

namespace {

// Where in a line of the board's answer the next byte falls.
enum class Place {
  kLineStart,    // within the first eight characters: PC=hhhh or hhhh HH may begin here
  kAddressLine,  // after the address of an md, mm or asm line, before its prompt
  kRest,         // nothing more to look for until the line ends
};

constexpr size_t kWordSize = 16;
constexpr size_t kStartSize = 8;  // "PC=hhhh" or "hhhh HH" and the character after it

struct BoardOutputState {
  bool on = false;  // sym starts off: the board's bytes as they come
  Place place = Place::kLineStart;
  char start[kStartSize + 1] = "";  // the line so far, while at its start
  size_t start_length = 0;
  size_t held = 0;       // how many of its characters are held back (" ", " H", " HH")
  size_t held_from = 0;  // the first of them
  int64_t held_since_ms = 0;
  // In an address line: the word being read, and what the word before it was.
  char word[kWordSize + 1] = "";
  size_t word_length = 0;
  bool operand_due = false;    // the word before was the instruction: this is its operand
  bool bit_operand = false;    // BSET, BCLR, BRSET, BRCLR: the address is after the last comma
  bool saw_statement = false;  // a word other than a byte: an asm line's instruction
  // A register line has come: the source line at its PC follows its LF.
  bool source_due = false;
  uint16_t source_pc = 0;
  // A hold has begun in the call under way: its time is taken when the call ends.
  bool hold_begun = false;
  // What of the board's control sequences reaches the screen.
  BoardControlFilter controls{BoardControls::kSymbolic};
};

BoardOutputState state;

// What one call writes, gathered into one console write.
class Output {
 public:
  ~Output() { flush(); }
  // A byte of the board: its prompt shown as '$' on the screen, as it came in batch
  // mode's plain text.
  void board(char c) { raw(c == kPrompt ? prompt_ : c); }
  void raw(char c) {
    if (length_ == sizeof text_) flush();
    text_[length_++] = c;
  }
  void raw(const char* text) { raw(text, std::strlen(text)); }
  void raw(const char* text, size_t count) {
    while (count > 0) {
      if (length_ == sizeof text_) flush();
      size_t n = count < sizeof text_ - length_ ? count : sizeof text_ - length_;
      std::memcpy(text_ + length_, text, n);
      length_ += n;
      text += n;
      count -= n;
    }
  }
  // A run of the board's bytes, the prompt as '$'.
  void board_run(const uint8_t* bytes, size_t count) {
    while (count > 0) {
      if (length_ == sizeof text_) flush();
      size_t n = count < sizeof text_ - length_ ? count : sizeof text_ - length_;
      for (size_t i = 0; i < n; ++i) {
        char c = static_cast<char>(bytes[i]);
        text_[length_ + i] = c == kPrompt ? prompt_ : c;
      }
      length_ += n;
      bytes += n;
      count -= n;
    }
  }
  void flush() {
    if (length_ > 0) console_write(text_, length_);
    length_ = 0;
  }

 private:
  char text_[4096];
  size_t length_ = 0;
  const char prompt_ = console_unattended() ? kPrompt : kShownPrompt;
};

bool is_hex(char c) {
  const unsigned byte = static_cast<unsigned char>(c);
  return byte - '0' < 10u || (byte | 0x20u) - 'a' < 6u;
}
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

unsigned hex_value(const char* digits, size_t count) {
  unsigned value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = digits[i];
    unsigned digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + digit;
  }
  return value;
}

// " <name+DDDD>", or " <name>" at the symbol itself; nothing when no symbol lies at or
// below the address. The name's control characters are shown by visible stand-ins.
void annotate(uint16_t address, Output& out) {
  NearestSymbol found;
  if (!find_annotating_symbol(address, &found)) return;
  out.raw(" <");
  bool plain = true;
  for (const char* p = found.name; *p && plain; ++p) plain = *p >= 0x20 && *p < 0x7F;
  if (plain) {
    out.raw(found.name);
  } else {
    out.raw(visible_text(found.name).c_str());
  }
  if (found.distance != 0) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.raw('+');
    for (int shift = 12; shift >= 0; shift -= 4) out.raw(kDigits[(found.distance >> shift) & 0xF]);
  }
  out.raw('>');
}

void begin_line() {
  state.place = Place::kLineStart;
  state.start_length = 0;
  state.held = 0;
}

// A CR or LF of the board's, and after the LF of a register line the source line at its
// PC, on a line of its own.
void end_line(char c, Output& out) {
  out.raw(c);
  begin_line();
  if (c != '\n' || !state.source_due) return;
  state.source_due = false;
  std::string below = source_line_below(state.source_pc);
  if (below.empty()) return;
  out.raw(below.c_str());
  out.raw("\r\n");
}

void begin_address_line() {
  state.place = Place::kAddressLine;
  state.word_length = 0;
  state.operand_due = false;
  state.bit_operand = false;
  state.saw_statement = false;
}

void write_held(Output& out) {
  for (size_t i = state.held_from; i < state.held_from + state.held; ++i) out.board(state.start[i]);
  state.held = 0;
}

// The line's start is no register line and no address line: what is held goes out as it
// came, and nothing more is looked for in the line.
void give_up_line(char c, Output& out) {
  write_held(out);
  if (is_line_end(c)) return end_line(c, out);
  out.board(c);
  state.place = Place::kRest;
}

// PC=hhhh: the characters go out as they come; the symbol follows the fourth digit.
void take_register_start(char c, size_t length, Output& out) {
  if (length <= 3) {
    if (c != "PC="[length - 1]) return give_up_line(c, out);
    out.board(c);
    return;
  }
  if (length <= 7) {
    if (!is_hex(c)) return give_up_line(c, out);
    out.board(c);
    return;
  }
  if (is_hex(c)) return give_up_line(c, out);  // a fifth digit: not the register line
  uint16_t pc = static_cast<uint16_t>(hex_value(state.start + 3, 4));
  annotate(pc, out);
  note_reported_pc(pc);
  state.source_due = true;
  state.source_pc = pc;
  give_up_line(c, out);
}

// hhhh HH: the digits go out as they come; from the blank on the line is held until its
// byte shows that it is an md, mm or asm line, and the symbol goes before the blank.
void take_address_start(char c, size_t length, Output& out) {
  if (length <= 4) {
    if (!is_hex(c)) return give_up_line(c, out);
    out.board(c);
    return;
  }
  if (length == 5 && c != ' ') return give_up_line(c, out);
  if ((length == 6 || length == 7) && !is_hex(c)) return give_up_line(c, out);
  if (length <= 7) {
    if (state.held == 0) {
      state.held_from = length - 1;
      state.hold_begun = true;
    }
    ++state.held;
    return;
  }
  if (c != ' ' && !is_line_end(c)) return give_up_line(c, out);
  annotate(static_cast<uint16_t>(hex_value(state.start, 4)), out);
  write_held(out);
  if (is_line_end(c)) return end_line(c, out);
  out.board(c);
  begin_address_line();
}

void take_at_line_start(char c, Output& out) {
  if (is_line_end(c) && state.start_length < kStartSize - 1) return give_up_line(c, out);
  state.start[state.start_length++] = c;
  if (state.start[0] == 'P') {
    take_register_start(c, state.start_length, out);
  } else {
    take_address_start(c, state.start_length, out);
  }
}

// BSET n,$dd and BCLR n,$dd name their address after the comma, BRSET n,$dd,$tttt and
// BRCLR n,$dd,$tttt their target after the last one.
bool is_bit_instruction(const char* mnemonic, size_t length) {
  if (length != 4 && length != 5) return false;
  for (const char* name : {"BSET", "BCLR", "BRSET", "BRCLR"})
    if (strcasecmp(mnemonic, name) == 0) return true;
  return false;
}

// The address an operand names: $ and one to four hexadecimal digits, alone (a direct,
// extended or relative operand) or, for the bit instructions, after the last comma. An
// immediate (#$05) or indexed ($10,X) operand names none.
bool operand_address(const char* operand, bool bit_operand, uint16_t* address) {
  const char* last_comma = std::strrchr(operand, ',');
  const char* text = bit_operand && last_comma ? last_comma + 1 : operand;
  if (!bit_operand && last_comma) return false;
  if (text[0] != '$') return false;
  size_t digits = std::strlen(text + 1);
  if (digits == 0 || digits > 4) return false;
  for (size_t i = 1; i <= digits; ++i)
    if (!is_hex(text[i])) return false;
  *address = static_cast<uint16_t>(hex_value(text + 1, digits));
  return true;
}

bool is_byte_word(const char* word, size_t length) {
  return length == 2 && is_hex(word[0]) && is_hex(word[1]);
}

// A word of an address line has ended: the bytes come first, then (in an asm line) the
// instruction and its operand, whose address gets its symbol. A word of
// kWordSize characters or more is counted, not kept: it names nothing.
void finish_word(const char* text, size_t length, Output& out) {
  if (length == 0) return;
  if (!state.operand_due && (state.saw_statement || is_byte_word(text, length))) return;
  const bool whole = length < kWordSize;
  char word[kWordSize + 1] = "";
  if (whole) {
    std::memcpy(word, text, length);
    word[length] = '\0';
  }
  if (state.operand_due) {
    state.operand_due = false;
    uint16_t address = 0;
    if (whole && operand_address(word, state.bit_operand, &address)) annotate(address, out);
    return;
  }
  state.saw_statement = true;
  state.operand_due = true;
  state.bit_operand = whole && is_bit_instruction(word, length);
}

bool ends_word(uint8_t byte) {
  return byte == ' ' || byte == '\r' || byte == '\n' || byte == kPrompt;
}

// The start of a word that goes on past the bytes of this call: kept, as far as the
// word buffer goes, and counted.
void keep_word_piece(const uint8_t* bytes, size_t count) {
  if (state.word_length < kWordSize) {
    size_t kept = std::min(count, kWordSize - state.word_length);
    std::memcpy(state.word + state.word_length, bytes, kept);
  }
  state.word_length += count;
}

// A word has ended at the bytes' [from, end): with its start from an earlier call, if
// one was kept.
void finish_word_at(const uint8_t* bytes, size_t from, size_t end, Output& out) {
  if (state.word_length == 0)
    return finish_word(reinterpret_cast<const char*>(bytes + from), end - from, out);
  keep_word_piece(bytes + from, end - from);
  size_t length = state.word_length;
  state.word_length = 0;
  finish_word(state.word, length, out);
}

// What follows the prompt on an address line is the user's own typing, echoed. An asm
// line (its instruction after the bytes) gets the statement of the source there first.
void take_address_line_prompt(Output& out) {
  if (state.saw_statement)
    out.raw(asm_line_note(static_cast<uint16_t>(hex_value(state.start, 4))).c_str());
  out.board(kPrompt);
  state.place = Place::kRest;
}

// The common case, an md line's bytes: past each byte and its blank at once, from `at`.
size_t past_bytes(const char* text, size_t at, size_t count) {
  while (at + 3 <= count && is_hex(text[at]) && is_hex(text[at + 1]) && text[at + 2] == ' ')
    at += 3;
  return at;
}

// Takes bytes of an address line until the line ends, its prompt comes or the bytes run
// out; returns how many were taken. The bytes go out as they came, in one piece up to
// each operand's symbol.
size_t take_address_line_run(const uint8_t* bytes, size_t count, Output& out) {
  const char* text = reinterpret_cast<const char*>(bytes);
  size_t shown = 0;  // bytes before this are out
  for (size_t k = 0; k < count;) {
    if (!state.operand_due && state.word_length == 0) k = past_bytes(text, k, count);
    size_t end = k;
    while (end < count && !ends_word(bytes[end])) ++end;
    if (end == count) {
      keep_word_piece(bytes + k, end - k);
      break;
    }
    if (state.operand_due) {
      out.raw(text + shown, end - shown);
      shown = end;
    }
    // An md line's bytes, and whatever follows an asm line's operand, need nothing more.
    const bool only_a_byte = !state.operand_due && state.word_length == 0 &&
                             (state.saw_statement || is_byte_word(text + k, end - k));
    if (!only_a_byte) finish_word_at(bytes, k, end, out);
    k = end + 1;
    const char c = text[end];
    if (c == ' ') continue;
    out.raw(text + shown, end - shown);
    if (is_line_end(c)) {
      end_line(c, out);
    } else {
      take_address_line_prompt(out);
    }
    return k;
  }
  out.raw(text + shown, count - shown);
  return count;
}

// Takes the rest of a line up to its end (or the bytes' end); returns how many.
size_t take_rest_run(const uint8_t* bytes, size_t count, Output& out) {
  size_t n = 0;
  while (n < count && bytes[n] != '\r' && bytes[n] != '\n') ++n;
  // A prompt on the line: rm's for the PC, not a register line.
  if (state.source_due && std::memchr(bytes, kPrompt, n)) state.source_due = false;
  out.board_run(bytes, n);
  if (n == count) return n;
  end_line(static_cast<char>(bytes[n]), out);
  return n + 1;
}

// Without symbols to show: the bytes as they are, the prompt as '$'; the line's place is
// still followed, so that symbols shown again later start on a line of their own, and
// so are the register lines, for list's PC.
void show_plainly(const uint8_t* bytes, size_t count, Output& out) {
  uint16_t pc = 0;
  for (size_t i = 0; i < count; ++i) {
    out.board(static_cast<char>(bytes[i]));
    register_line_ends(static_cast<char>(bytes[i]), &pc);
  }
  if (is_line_end(static_cast<char>(bytes[count - 1]))) {
    begin_line();
  } else {
    state.place = Place::kRest;
  }
}

void show_passed_board_text(const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  console_hold_text(nullptr);  // this call writes what is held itself, in its place
  Output out;
  if (!state.on || (!nearest_symbols_available() && !source_listing())) {
    write_held(out);
    show_plainly(bytes, count, out);
    return;
  }
  state.hold_begun = false;
  for (size_t i = 0; i < count;) {
    switch (state.place) {
      case Place::kLineStart:
        take_at_line_start(static_cast<char>(bytes[i++]), out);
        break;
      case Place::kAddressLine:
        i += take_address_line_run(bytes + i, count - i, out);
        break;
      case Place::kRest:
        i += take_rest_run(bytes + i, count - i, out);
        break;
    }
  }
  out.flush();
  if (state.held == 0) return;
  // The clock is read once for the call, and only for a hold that outlives it.
  if (state.hold_begun) state.held_since_ms = seams().clock->now_ms();
  console_hold_text(release_board_text);
}

}  // namespace

void show_board_text(const uint8_t* bytes, size_t count) {
  constexpr size_t kPiece = 1024;
  uint8_t passed[kPiece + BoardControlFilter::kLongestSequence];
  for (size_t from = 0; from < count; from += kPiece) {
    size_t n = count - from < kPiece ? count - from : kPiece;
    size_t shown = 0;
    const uint8_t* text = state.controls.filter(bytes + from, n, passed, &shown);
    show_passed_board_text(text, shown);
  }
}

int board_text_due_ms() {
  if (state.held == 0) return -1;
  int64_t left = state.held_since_ms + kBoardTextHoldMs - seams().clock->now_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

void release_board_text() {
  console_hold_text(nullptr);
  if (state.held == 0) return;
  Output out;
  write_held(out);
  state.place = Place::kRest;
}

const BoardDisplay kSymbolicDisplay = {show_board_text, board_text_due_ms, release_board_text};

// With nobody at the console the text is the screen's but for the prompt, which stays
// as the board sent it: the symbols beside the addresses and the source lines while
// sym is on, the bytes as they came while it is off.
const BoardDisplay kUnattendedSymbolicDisplay = {show_board_text, board_text_due_ms,
                                                 release_board_text};

const BoardDisplay& symbolic_display() {
  return console_unattended() ? kUnattendedSymbolicDisplay : kSymbolicDisplay;
}

void show_symbols_in_answers(bool on) {
  release_board_text();
  state.on = on;
}

bool symbols_in_answers() { return state.on; }

void reset_board_output() {
  console_hold_text(nullptr);
  state = BoardOutputState{};
}
