/*
 * Collects area bases and linked modules from a linker map in one pass over its lines. A flag,
 * flipped by the headings, decides whether a line is offered to the module parser or to the area
 * parser. Both drop lines that lack their shape, so other headings and symbol lines need no case
 * of their own.
 */
#include "symbols/asxxxx_map.h"

#include <sstream>
#include <string_view>

#include "console/dos_text_reader.h"

namespace {

constexpr size_t kLineSize = 256;
// A map of a few hundred modules is some tens of kB; a file without end is cut here.
constexpr uint64_t kMostMapBytes = 4u << 20;
constexpr size_t kMostEntries = 4096;

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Eight digits at most keep the value within 32 bits, so the stoul in take_area_line cannot throw
// for range and the cast loses nothing.
bool is_address(const std::string& text) {
  if (text.empty() || text.size() > 8) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// "CODE1   00000300    0000000E =   14. bytes (REL,CON)"
void take_area_line(const std::vector<std::string>& words, AsxxxxMap* map) {
  // In the example the base is 0x300; the size is checked for its shape only and not kept.
  if (words.size() < 4 || words[3] != "=" || !is_address(words[1]) || !is_address(words[2])) return;
  if (map->areas.size() < kMostEntries)
    map->areas.push_back({words[0], static_cast<uint32_t>(std::stoul(words[1], nullptr, 16))});
}

std::string stem_of(const std::string& file) {
  size_t slash = file.rfind('/');
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// "m1.rel                                    [ m1 ]"
void take_module_line(std::string_view text, AsxxxxMap* map) {
  std::vector<std::string> words = words_of(text);
  if (words.empty()) return;
  const std::string& file = words[0];
  bool object = file.ends_with(".rel") || file.ends_with(".o");
  if (!object || map->modules.size() >= kMostEntries) return;
  // "m1.rel [ m1 ]" splits into four words with the name third; with empty brackets the third word
  // is "]", and "out/m1.rel" is then named m1.
  bool named = words.size() >= 3 && words[1] == "[" && words[2] != "]";  // "[  ]": none
  std::string name = named ? words[2] : stem_of(file);
  map->modules.push_back({file, name});
}

}  // namespace

bool read_asxxxx_map(const std::string& path, AsxxxxMap* map) {
  *map = AsxxxxMap{};
  DosTextReader reader;
  char line[kLineSize];
  // The header may stand anywhere in the line, so a form feed before it does no harm. On failure
  // *map is already empty.
  if (!reader.open_regular(path.c_str()) || !reader.read_line(line, sizeof line) ||
      std::string_view(line).find("ASxxxx Linker") == std::string_view::npos)
    return false;
  bool in_files = false;
  while (reader.position() < kMostMapBytes && reader.read_line(line, sizeof line)) {
    std::string_view text(line);
    if (text.starts_with("Files Linked")) {
      in_files = true;
    } else if (text.starts_with("\f") || text.starts_with("ASxxxx Linker") ||
               text.starts_with("Libraries Linked") || text.starts_with("User Base")) {
      in_files = false;
    } else if (in_files) {
      take_module_line(text, map);
    } else {
      take_area_line(words_of(text), map);
    }
  }
  return true;
}
