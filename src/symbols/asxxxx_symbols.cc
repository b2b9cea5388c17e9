#include "symbols/asxxxx_symbols.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

bool is_hex_text(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A decimal number small enough for stoul, which would throw on more.
bool is_digits(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

const char* after_form_feed(const char* line) { return line[0] == '\f' ? line + 1 : line; }

bool taken_name(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  bool linker_made = name.size() > 2 && (name[0] == 'l' || name[0] == 's') && name[1] == '_';
  return !linker_made;
}

// The last four digits of a value: the table keeps 16-bit addresses.
std::string last_four(const std::string& value) {
  return value.size() > 4 ? value.substr(value.size() - 4) : value;
}

}  // namespace

bool is_asxxxx_header(const char* line) {
  const char* text = after_form_feed(line);
  return std::strncmp(text, "ASxxxx Assembler", 16) == 0 ||
         std::strncmp(text, "ASxxxx Linker", 13) == 0;
}

AsxxxxSymbolReader::AsxxxxSymbolReader(const char* first_line)
    : map_(std::strncmp(after_form_feed(first_line), "ASxxxx Linker", 13) == 0) {}

void AsxxxxSymbolReader::take_line(const char* raw, std::vector<AsxxxxSymbol>* ready) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  if (line.empty() || line[0] == '\f') {
    if (map_ && section_ == Section::kMapValues) section_ = Section::kNone;
    return;
  }
  if (map_) {
    take_map_line(line, ready);
    return;
  }
  if (line.starts_with("Symbol Table")) {
    section_ = Section::kSymbols;
  } else if (line.starts_with("Area Table")) {
    section_ = Section::kAreas;
  } else if (section_ == Section::kSymbols) {
    std::stringstream entries(line);
    for (std::string entry; std::getline(entries, entry, '|');) take_symbol_entry(entry, ready);
  } else if (section_ == Section::kAreas) {
    take_area_line(line);
  }
}

// "[area] NAME [=] VALUE [flags]"; the = may stand against the name.
void AsxxxxSymbolReader::take_symbol_entry(const std::string& entry,
                                           std::vector<AsxxxxSymbol>* ready) {
  std::vector<std::string> words = words_of(entry);
  size_t at = 0;
  bool in_area = at < words.size() && is_digits(words[at]);
  unsigned area = in_area ? static_cast<unsigned>(std::stoul(words[at++])) : 0;
  if (at >= words.size()) return;
  std::string name = words[at++];
  bool equate = !name.empty() && name.back() == '=';
  if (equate) name.pop_back();
  if (at < words.size() && words[at] == "=") {
    equate = true;
    ++at;
  }
  if (at >= words.size() || !is_hex_text(words[at]) || !taken_name(name)) return;
  AsxxxxSymbol symbol{name, last_four(words[at]), equate};
  if (in_area) {
    held_.push_back({symbol, area});
  } else {
    ready->push_back(symbol);
  }
}

// "   2 DEMO0      size   2D   flags    8": flag 8 marks an absolute area.
void AsxxxxSymbolReader::take_area_line(const std::string& line) {
  std::vector<std::string> words = words_of(line);
  if (words.size() < 6 || !is_digits(words[0]) || words[2] != "size" || !is_hex_text(words[3]) ||
      words[3].size() > 8 || words[4] != "flags" || !is_hex_text(words[5]) || words[5].size() > 8)
    return;
  areas_.push_back({static_cast<unsigned>(std::stoul(words[0])), words[1],
                    static_cast<uint32_t>(std::stoul(words[3], nullptr, 16)),
                    static_cast<uint32_t>(std::stoul(words[5], nullptr, 16))});
}

// Under "Value  Global", after its line of dashes: "     00000203  MAIN", up to three
// entries a line split by "|" (one a line in the wide format).
void AsxxxxSymbolReader::take_map_line(const std::string& line, std::vector<AsxxxxSymbol>* ready) {
  std::vector<std::string> words = words_of(line);
  if (words.size() >= 2 && words[0] == "Value" && words[1] == "Global") {
    section_ = Section::kSymbols;  // the dashes come next
    return;
  }
  if (section_ == Section::kSymbols) {
    if (!words.empty() && words[0].starts_with("-----")) section_ = Section::kMapValues;
    return;
  }
  if (section_ != Section::kMapValues) return;
  std::stringstream entries(line);
  for (std::string entry; std::getline(entries, entry, '|');) {
    std::vector<std::string> pair = words_of(entry);
    if (pair.size() < 2 || !is_hex_text(pair[0])) {
      section_ = Section::kNone;
      return;
    }
    if (taken_name(pair[1])) ready->push_back({pair[1], last_four(pair[0]), false});
  }
}

void AsxxxxSymbolReader::finish(std::vector<AsxxxxSymbol>* ready) {
  for (const Held& held : held_) {
    const AsxxxxArea* area = nullptr;
    for (const AsxxxxArea& a : areas_)
      if (a.number == held.area) area = &a;
    auto base = area ? bases_.find(area->name) : bases_.end();
    if (area && (area->flags & 0x08)) {
      ready->push_back(held.symbol);
    } else if (base != bases_.end()) {
      uint32_t value =
          base->second + static_cast<uint32_t>(std::stoul(held.symbol.value, nullptr, 16));
      char text[16];
      std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
      AsxxxxSymbol placed = held.symbol;
      placed.value = text;
      placed.area_end = base->second + area->size;
      ready->push_back(placed);
    } else {
      ++left_out_;
    }
  }
  held_.clear();
}
