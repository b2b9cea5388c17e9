/*
 * Translates between the client's view of a program (paths and line numbers) and the listing's
 * view (file indexes, addresses and code bytes). A path is first turned into a file index, which
 * the line lookup then takes to find an address. Small text helpers strip comments and labels, so
 * that a label on its own line can be told from a line without code. The call helpers work on the
 * listing's bytes instead of its text.
 */
#include "dap/source_map.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

std::string file_name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A dot in first place does not count as the start of an extension, so a name such as .s is kept
// whole.
std::string stem_of(const std::string& path) {
  std::string name = file_name_of(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The statement of a source line: its comment cut off, blanks trimmed.
std::string statement_of(const std::string& source) {
  if (!source.empty() && source[0] == '*') return "";  // a Motorola comment line
  std::string text = source.substr(0, source.find(';'));
  size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  size_t to = text.find_last_not_of(" \t");
  return text.substr(from, to + 1 - from);
}

// True when a statement is labels alone ("LOOP:").
bool only_labels(const std::string& statement) {
  // Each word must end in a colon; an empty statement has no words and gives false.
  size_t at = 0;
  bool any = false;
  while (at < statement.size()) {
    size_t end = statement.find_first_of(" \t", at);
    if (end == std::string::npos) end = statement.size();
    std::string word = statement.substr(at, end - at);
    if (word.empty() || word.back() != ':') return false;
    any = true;
    at = statement.find_first_not_of(" \t", end);
    if (at == std::string::npos) break;
  }
  return any;
}

bool has_code(const SourceLine& line) { return line.byte_count > 0; }

}  // namespace

// Tries the exact path, then the file name, then the name without extension, each over all files
// before the next, so a loose match never beats a closer one later in the list. The last pass lets
// main.asm find main.s. Returns -1 when nothing matches.
int listing_file_of(const SourceListing& listing, const std::string& path) {
  for (size_t i = 0; i < listing.files.size(); ++i) {
    if (listing.files[i] == path) return static_cast<int>(i);
  }
  for (size_t i = 0; i < listing.files.size(); ++i) {
    if (file_name_of(listing.files[i]) == file_name_of(path)) return static_cast<int>(i);
  }
  for (size_t i = 0; i < listing.files.size(); ++i) {
    if (stem_of(listing.files[i]) == stem_of(path)) return static_cast<int>(i);
  }
  return -1;
}

std::string client_path_of(const SourceListing& listing, uint32_t file,
                           const std::string& listing_name) {
  if (file >= listing.files.size()) return "";
  const std::string& name = listing.files[file];
  // A relative name loses its own folders and is placed beside the listing: src/main.s with
  // listing build/main.lst becomes build/main.s.
  std::string path =
      !name.empty() && name[0] == '/' ? name : folder_of(listing_name) + file_name_of(name);
  // Clients look sources up by absolute paths.
  std::error_code error;
  // The error_code form reports failure without throwing; the path then goes back as it was built.
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// The first listing entry for the line decides. The place may name a later line than the one asked
// for, when a label stands alone and its code follows; otherwise reason tells why there is no
// address.
LinePlace address_of_line(const SourceListing& listing, uint32_t file, uint32_t line) {
  LinePlace place;
  const SourceLine* asked = nullptr;
  for (const SourceLine& one : listing.lines) {
    if (one.file == file && one.number == line) {
      asked = &one;
      break;
    }
  }
  if (!asked) {
    place.reason = "line " + std::to_string(line) + " is not in the listing";
    return place;
  }
  if (has_code(*asked)) return {true, asked->address, asked->number, ""};
  if (!only_labels(statement_of(asked->text))) {
    place.reason = "no code at line " + std::to_string(line);
    return place;
  }
  // A label on a line of its own marks the code of the next line that has some.
  for (const SourceLine* next = asked + 1; next < listing.lines.data() + listing.lines.size();
       ++next) {
    // Lines of other files, such as an included one, neither end the search nor supply the
    // address.
    if (next->file != file) continue;
    if (has_code(*next)) return {true, next->address, next->number, ""};
    std::string statement = statement_of(next->text);
    // Blank lines, comments and further labels are passed over; any other statement without code
    // ends the search.
    if (!statement.empty() && !only_labels(statement)) break;
  }
  place.reason = "no code follows the label at line " + std::to_string(line);
  return place;
}

const SourceLine* line_at(const SourceListing& listing, uint16_t address) {
  return source_line_at(listing, address);
}

// Length in bytes of a call instruction, 0 for any other opcode.
int call_length(uint8_t opcode) {
  switch (opcode) {
    case 0xAD:  // BSR rel
    case 0xBD:  // JSR dir
    case 0xED:  // JSR ix1
      return 2;
    case 0xCD:  // JSR ext
    case 0xDD:  // JSR ix2
      return 3;
    case 0xFD:  // JSR ,x
      return 1;
    default:
      return 0;
  }
}

// Tells whether address could be a return address, by looking for a call that ends right before
// it. For $0103 it tries $0102, $0101 and $0100; a $CD at $0100 is 3 bytes long and fits, while
// the same byte at $0101 would not.
bool listing_call_before(const SourceListing& listing, uint16_t address) {
  for (int length = 1; length <= 3; ++length) {
    uint16_t start = static_cast<uint16_t>(address - length);
    const SourceLine* line = source_line_at(listing, start);
    if (!line) continue;
    uint32_t offset = static_cast<uint16_t>(start - line->address);
    // The offset is tested first, so that byte_of is asked only for bytes the line has.
    if (offset < line->byte_count && call_length(listing.byte_of(*line, offset)) == length)
      return true;
  }
  return false;
}

// Drops the comment and leading labels that end in a colon, then turns each run of blanks into one
// space: "LOOP:  LDA   #$05 ; load" gives "LDA #$05".
std::string instruction_text(const std::string& source) {
  std::string statement = statement_of(source);
  // Labels first: words ending in ':' (ASxxxx), or a word in the first column (Motorola).
  size_t at = 0;
  for (;;) {
    size_t end = statement.find_first_of(" \t", at);
    std::string word =
        statement.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A word with nothing after it ends the loop too, so a label standing alone is kept as the
    // text.
    if (word.empty() || word.back() != ':' || end == std::string::npos) break;
    at = statement.find_first_not_of(" \t", end);
    if (at == std::string::npos) return "";
  }
  std::string rest = statement.substr(at);
  std::string spaced;
  bool blank = false;
  for (char c : rest) {
    bool is_blank = c == ' ' || c == '\t';
    if (is_blank && !blank) spaced.push_back(' ');
    if (!is_blank) spaced.push_back(c);
    blank = is_blank;
  }
  return spaced;
}
