#include "symbols/asxxxx_listing.h"

#include <cstring>
#include <utility>

namespace {

constexpr size_t kLocationColumn = 3;
constexpr size_t kBytesColumn = 8;
constexpr size_t kNumberColumn = 26;  // the line number's field: columns 26-30
constexpr size_t kNumberEnd = 31;
constexpr size_t kTextColumn = 32;
constexpr size_t kMostBytes = 6;
constexpr size_t kEquateColumn = 21;  // an equate's value: columns 21-24

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned hex_digit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A listing is text: a line with other control characters (a binary file) is not one.
bool is_text(const char* line, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if ((c < 0x20 && c != '\t' && c != '\f') || c == 0x7F) return false;
  }
  return true;
}

bool all_blank(const char* from, const char* to) {
  for (; from < to; ++from)
    if (!is_blank(*from)) return false;
  return true;
}

// The location in columns 3-6: true with *address when four hex digits stand there.
bool read_location(const char* line, size_t length, uint16_t* address) {
  if (length < kLocationColumn + 4) return false;
  unsigned value = 0;
  for (size_t i = kLocationColumn; i < kLocationColumn + 4; ++i) {
    if (!is_hex(line[i])) return false;
    value = value * 16 + hex_digit(line[i]);
  }
  if (length > kLocationColumn + 4 && line[kLocationColumn + 4] != ' ') return false;
  *address = static_cast<uint16_t>(value);
  return true;
}

// The bytes from column 8 up to the cycle count or the line number; false when the
// field holds something else.
bool read_bytes(const char* line, size_t end, uint8_t* bytes, size_t* count) {
  *count = 0;
  size_t i = kBytesColumn;
  while (i < end) {
    if (is_blank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '[') {  // the cycle count ends the field
      const void* close = std::memchr(line + i, ']', end - i);
      return close && all_blank(static_cast<const char*>(close) + 1, line + end);
    }
    if (!is_hex(line[i]) && i + 2 < end && is_hex(line[i + 1]) && is_hex(line[i + 2]))
      ++i;  // -f flags
    if (i + 1 >= end || !is_hex(line[i]) || !is_hex(line[i + 1])) return false;
    if (i + 2 < end && !is_blank(line[i + 2])) return false;
    if (*count == kMostBytes) return false;
    bytes[(*count)++] = static_cast<uint8_t>(hex_digit(line[i]) * 16 + hex_digit(line[i + 1]));
    i += 2;
  }
  return true;
}

// The line number in columns 26-30, or 0 when there is none there.
uint32_t read_number(const char* line, size_t length) {
  if (length < kNumberEnd || (length > kNumberEnd && line[kNumberEnd] != ' ')) return 0;
  uint32_t number = 0;
  bool digits = false;
  for (size_t i = kNumberColumn; i < kNumberEnd; ++i) {
    if (line[i] == ' ') {
      if (digits) return 0;
      continue;
    }
    if (line[i] < '0' || line[i] > '9') return 0;
    digits = true;
    number = number * 10 + static_cast<uint32_t>(line[i] - '0');
  }
  return number;
}

// Lower-case copy of a word of the text from *at on; *at moves past it.
std::string take_word(const std::string& text, size_t* at) {
  while (*at < text.size() && is_blank(text[*at])) ++*at;
  size_t from = *at;
  while (*at < text.size() && !is_blank(text[*at]) && text[*at] != ';') ++*at;
  std::string word = text.substr(from, *at - from);
  for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return word;
}

// The operator of a statement (its labels passed over) and where its operand begins.
std::string statement_operator(const std::string& text, size_t* operand) {
  size_t at = 0;
  std::string word = take_word(text, &at);
  while (!word.empty() && word.back() == ':') word = take_word(text, &at);
  // A label glued to its operator: LABEL:op
  size_t colon = word.rfind(':');
  if (colon != std::string::npos) word = word.substr(colon + 1);
  *operand = at;
  return word;
}

// A character of an ASxxxx symbol's name.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '$';
}

// The name at text[*at] (after blanks), *at moved past it; empty when none stands there.
std::string take_name(const std::string& text, size_t* at) {
  while (*at < text.size() && is_blank(text[*at])) ++*at;
  size_t from = *at;
  while (*at < text.size() && is_name_char(text[*at])) ++*at;
  return text.substr(from, *at - from);
}

// An equate's value, four hex digits in columns 21-24 with nothing before them.
bool read_equate_value(const char* line, size_t length, uint16_t* value) {
  if (length < kNumberColumn || !all_blank(line, line + kEquateColumn) ||
      !is_blank(line[kEquateColumn + 4]))
    return false;
  unsigned v = 0;
  for (size_t i = kEquateColumn; i < kEquateColumn + 4; ++i) {
    if (!is_hex(line[i])) return false;
    v = v * 16 + hex_digit(line[i]);
  }
  *value = static_cast<uint16_t>(v);
  return true;
}

// A number as ASxxxx reads one in the default radix: decimal, or 0x / $ hexadecimal;
// false for an expression.
bool read_count(const std::string& text, uint32_t* count) {
  size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  unsigned base = 10;
  if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
    base = 16;
    at += 2;
  } else if (at < text.size() && text[at] == '$') {
    base = 16;
    ++at;
  }
  uint32_t value = 0;
  size_t digits = 0;
  for (; at < text.size() && is_hex(text[at]) && digits < 6; ++at, ++digits) {
    unsigned digit = hex_digit(text[at]);
    if (digit >= base) return false;
    value = value * base + digit;
  }
  while (at < text.size() && is_blank(text[at])) ++at;
  if (digits == 0 || (at < text.size() && text[at] != ';')) return false;
  *count = value;
  return true;
}

}  // namespace

AsxxxxListingReader::AsxxxxListingReader(SourceListing& listing, const std::string& main_file,
                                         bool relocated, LinesInFile lines_in_file)
    : listing_(listing), relocated_(relocated), lines_in_file_(std::move(lines_in_file)) {
  frames_.push_back({listing_.file_index(main_file), 0, 0});
  segment_ends_.push_back(0);
  areas_.push_back({"_code", false, 0});
}

void AsxxxxListingReader::begin_segment() {
  segment_ends_.push_back(0);
  areas_[area_].segment = segment_ends_.size() - 1;
}

void AsxxxxListingReader::finish(ListingModule* module) const {
  if (!module_name_.empty()) module->name = module_name_;
  for (const Symbol& held : symbols_) {
    ListedSymbol symbol = held.symbol;
    if (!symbol.equate) symbol.area_end = segment_ends_[held.segment];
    if (symbol.area_end <= symbol.value) symbol.area_end = 0;  // nothing listed after it
    module->symbols.push_back(std::move(symbol));
  }
}

// The labels before the statement, and the name of an equate.
void AsxxxxListingReader::place_waiting_labels(uint16_t address) {
  for (size_t waiting : waiting_labels_)
    if (symbols_[waiting].segment == areas_[area_].segment)
      symbols_[waiting].symbol.value = address;
  waiting_labels_.clear();
}

void AsxxxxListingReader::note_symbols(const std::string& text, const char* line, size_t length,
                                       bool located, uint16_t address, bool has_bytes) {
  size_t at = 0;
  bool final_address = located && (relocated_ || in_absolute_area_);
  while (true) {
    std::string name = take_name(text, &at);
    if (name.empty()) return;
    bool label = at < text.size() && text[at] == ':';
    if (!label) {
      // NAME = value, NAME == value, NAME =: value
      size_t after = at;
      while (after < text.size() && is_blank(text[after])) ++after;
      uint16_t value = 0;
      bool equate = after < text.size() && text[after] == '=' && name[0] != '.' &&
                    read_equate_value(line, length, &value);
      if (equate && !(name[0] >= '0' && name[0] <= '9'))
        symbols_.push_back({{name, value, true, 0}, 0});
      return;
    }
    ++at;
    if (at < text.size() && text[at] == ':') ++at;
    bool local = name[0] >= '0' && name[0] <= '9';
    if (local || !final_address) continue;
    if (!has_bytes && reserve_ == 0) waiting_labels_.push_back(symbols_.size());
    symbols_.push_back({{name, address, false, 0}, areas_[area_].segment});
  }
}

void AsxxxxListingReader::note_reserve(const std::string& op, const std::string& operand) {
  uint32_t count = 0;
  if (!read_count(operand, &count)) return;
  if (op == ".ds" || op == ".blkb" || op == ".rmb" || op == ".rs") reserve_ = count;
  if (op == ".blkw") reserve_ = 2 * count;
}

bool AsxxxxListingReader::take_header_line(const char* line, size_t length) {
  --header_lines_left_;
  // The page of the symbol table has no title lines: the table ends the listing.
  if (length >= 12 && std::strncmp(line, "Symbol Table", 12) == 0) return false;
  // The radix line: only hexadecimal listings of 16-bit addresses are read.
  if (header_lines_left_ == 3) {
    std::string text(line, length);
    if (text.find("Decimal") == 0 || text.find("Octal") == 0) {
      refusal_ = "is not a hexadecimal listing (assembled with -d or -q)";
    } else if (text.find("Hexadecimal") == 0 && text.find("[16-Bits]") == std::string::npos) {
      refusal_ = "does not hold 16-bit addresses";
    }
  }
  return refusal_ == nullptr;
}

bool AsxxxxListingReader::take_line(const char* line, size_t length) {
  if (refusal_) return false;
  if (!is_text(line, length)) {
    ++unreadable_;
    last_line_taken_ = false;
    return true;
  }
  if (length > 0 && line[0] == '\f') {
    header_lines_left_ = 5;
    return take_header_line(line, length);
  }
  if (header_lines_left_ > 0) return take_header_line(line, length);
  if (length >= 12 && std::strncmp(line, "Symbol Table", 12) == 0) return false;
  if (all_blank(line, line + length)) return true;

  uint32_t number = read_number(line, length);
  if (number != 0) {
    take_listed_line(line, length, number);
    return true;
  }
  // Bytes alone, going on from the line before.
  uint8_t bytes[kMostBytes];
  size_t count = 0;
  uint16_t address = 0;
  size_t end = length < kNumberColumn ? length : kNumberColumn;
  bool bytes_alone = length > kBytesColumn && all_blank(line, line + kBytesColumn) &&
                     !read_location(line, length, &address) &&
                     read_bytes(line, end, bytes, &count) && count > 0 &&
                     all_blank(line + end, line + length);
  if (bytes_alone) {
    if (last_line_taken_) listing_.add_bytes(bytes, count);
    return true;
  }
  ++unreadable_;
  last_line_taken_ = false;
  return true;
}

// An include file has ended when the number is past its last line (when its length is
// known), or when the numbers go back to where the file that included it was.
void AsxxxxListingReader::leave_ended_includes(uint32_t number) {
  while (frames_.size() > 1) {
    const Frame& top = frames_.back();
    const Frame& parent = frames_[frames_.size() - 2];
    if (number <= parent.last) return;
    bool ended = (top.length != 0 && number > top.length) || number <= top.last;
    if (!ended) return;
    frames_.pop_back();
  }
}

// Which file and line a listed line number belongs to; *file gets the file, *expansion
// whether the line is one of a macro's expansion.
uint32_t AsxxxxListingReader::place_line(uint32_t number, uint32_t* file, bool* expansion) {
  if (!include_pending_.empty()) {
    frames_.push_back({listing_.file_index(include_pending_), 0,
                       lines_in_file_ ? lines_in_file_(include_pending_) : 0});
    include_pending_.clear();
  }
  *expansion = expanding_ && number > expansion_last_ && number <= expansion_limit_;
  if (!*expansion) {
    expanding_ = false;
    leave_ended_includes(number);
    // A number not above the last one of the file, outside a known expansion: the
    // expansion of something not listed as a macro; it belongs to the line before too.
    *expansion = frames_.back().last != 0 && number <= frames_.back().last;
  }
  Frame& top = frames_.back();
  *file = top.file;
  if (*expansion) {
    expansion_last_ = number;
    return top.last;
  }
  top.last = number;
  return number;
}

void AsxxxxListingReader::take_listed_line(const char* line, size_t length, uint32_t number) {
  last_line_taken_ = false;
  std::string text =
      length > kTextColumn ? std::string(line + kTextColumn, length - kTextColumn) : std::string();
  uint32_t file = 0;
  bool expansion = false;
  uint32_t placed = place_line(number, &file, &expansion);
  reserve_ = 0;
  if (!expansion) note_statement(text);

  uint16_t address = 0;
  bool located = read_location(line, length, &address);
  uint8_t bytes[kMostBytes];
  size_t count = 0;
  if (located && !read_bytes(line, kNumberColumn, bytes, &count)) {
    ++unreadable_;
    return;
  }
  if (!located) count = 0;
  if (count > 0) place_waiting_labels(address);
  note_symbols(text, line, length, located, address, count > 0);
  if (located) {
    uint32_t& end = segment_ends_[areas_[area_].segment];
    uint32_t reached = static_cast<uint32_t>(address) + static_cast<uint32_t>(count) + reserve_;
    if (reached > end) end = reached;
  }
  if (count > 0 && !relocated_ && !in_absolute_area_) {
    ++left_out_;
    count = 0;  // its address is not final: shown as source, never found by address
  }
  listing_.add_line(address, bytes, count, file, placed, std::move(text));
  last_line_taken_ = count > 0;
}

// What a statement changes for the lines after it: an .include, an .area, a macro's
// definition or call.
void AsxxxxListingReader::note_statement(const std::string& text) {
  size_t operand = 0;
  std::string op = statement_operator(text, &operand);
  if (op.empty()) return;
  if (op == ".include") {
    size_t at = operand;
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at >= text.size()) return;
    char delimiter = text[at];
    size_t end = text.find(delimiter, at + 1);
    if (end != std::string::npos && end > at + 1)
      include_pending_ = text.substr(at + 1, end - at - 1);
  } else if (op == ".area") {
    note_area(text.substr(operand));
  } else if (op == ".org") {
    begin_segment();
  } else if (op == ".module") {
    size_t at = operand;
    module_name_ = take_name(text, &at);
  } else if (op == ".ds" || op == ".blkb" || op == ".blkw" || op == ".rmb" || op == ".rs") {
    note_reserve(op, text.substr(operand));
  } else if (op == ".macro") {
    size_t at = operand;
    macro_defined_ = take_word(text, &at);
    if (!macro_defined_.empty() && macro_defined_.back() == ',') macro_defined_.pop_back();
    macro_from_ = frames_.back().last;
  } else if (op == ".endm" && !macro_defined_.empty()) {
    uint32_t to = frames_.back().last;
    macros_.push_back({macro_defined_, to > macro_from_ ? to - macro_from_ - 1 : 0});
    macro_defined_.clear();
  } else if (op == ".rept" || op == ".irp" || op == ".irpc") {
    begin_expansion(frames_.back().last);
  } else {
    for (const Macro& macro : macros_)
      if (macro.name == op) begin_expansion(macro.body);
  }
}

void AsxxxxListingReader::begin_expansion(uint32_t limit) {
  expanding_ = true;
  expansion_last_ = 0;
  expansion_limit_ = limit;
}

void AsxxxxListingReader::note_area(const std::string& operand) {
  waiting_labels_.clear();
  size_t at = 0;
  std::string name = take_word(operand, &at);
  size_t paren = name.find('(');
  if (paren != std::string::npos) name = name.substr(0, paren);
  std::string options;
  for (char c : operand) options.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c & ~0x20 : c));
  size_t open = options.find('(');
  bool has_options = open != std::string::npos;
  bool absolute = has_options && options.find("ABS", open) != std::string::npos;
  for (size_t i = 0; i < areas_.size(); ++i) {
    Area& area = areas_[i];
    if (area.name != name) continue;
    if (has_options) area.absolute = absolute;
    in_absolute_area_ = area.absolute;
    area_ = i;
    return;
  }
  areas_.push_back({name, absolute, 0});
  area_ = areas_.size() - 1;
  in_absolute_area_ = absolute;
  begin_segment();
}
