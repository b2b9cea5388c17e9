/*
 * Finds, reads and keeps the source listing of the session's program. Paths come from the names
 * chosen for the session or from files beside the symbol and load files. Each path is read into
 * one shared SourceListing by the reader that suits its contents, and the outcome is put into a
 * message. A load fills a new listing and moves it into state only on success, so a failed load
 * alone leaves the old one in place, whereas a reload discards it first. After a reload the
 * listing's bytes are compared with the load file to notice a stale one.
 */
#include "symbols/listing_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "console/dos_text_reader.h"
#include "console/keyboard.h"
#include "console/notice_lines.h"
#include "console/screen.h"
#include "console/visible_text.h"
#include "platform/break_signal.h"
#include "symbols/asxxxx_listing.h"
#include "symbols/asxxxx_map.h"
#include "symbols/motorola_listing.h"
#include "symbols/srecord_image.h"
#include "terminal/link/program_state.h"

namespace {

// A listing is a few times its program's source: as the symbol file, a file that never
// ends is cut here rather than holding the program.
constexpr uint64_t kMostBytesRead = 32u << 20;
constexpr size_t kMostLines = 1u << 20;
// An include file's lines are counted once, and of a few files only: a listing that
// names thousands cannot make the load read them all.
constexpr uint64_t kMostIncludeBytes = 1u << 20;
constexpr size_t kMostIncludesCounted = 64;
constexpr size_t kLineSize = 512;

// listing and name are set and cleared together. choice and named survive a discard, which is how
// reload_source_listing still knows where to look.
struct ListingFileState {
  std::unique_ptr<SourceListing> listing;
  std::string name;
  ListingChoice choice = ListingChoice::kBeside;
  std::string named;
};

ListingFileState state;

// How a read ended.
enum class ReadEnd { kWhole, kCut, kStopped };

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The final slash is kept so that a file name can be appended directly; a bare name gives an empty
// folder, and the result stays relative.
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// path without the extension of its last part.
std::string stem_of(const std::string& path) {
  size_t slash = path.rfind('/');
  // A dot in a folder's name is no extension: "v1.2/prog" comes back whole, and "v1.2/prog.rst"
  // gives "v1.2/prog".
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

bool is_regular_file(const std::string& path) {
  DosTextReader reader;
  return reader.open_regular(path.c_str());
}

// The lines of a source file, 0 when it cannot be read.
uint32_t count_lines(const std::string& path) {
  DosTextReader reader;
  if (!reader.open_regular(path.c_str())) return 0;
  char piece[kLineSize];
  size_t length = 0;
  uint32_t lines = 0;
  bool open_line = false;
  while (reader.position() < kMostIncludeBytes && reader.read_line(piece, sizeof piece, &length)) {
    // A long line comes in several pieces and counts once, at the piece with its line end. A last
    // line without one is added after the loop, so "a\nb" counts as 2.
    open_line = length == 0 || piece[length - 1] != '\n';
    if (!open_line) ++lines;
  }
  return lines + (open_line ? 1 : 0);
}

// The source file an ASxxxx listing was made from: beside it, its name with the
// extension of the file that is there (.asm when none is).
std::string source_file_of(const std::string& listing_path) {
  std::string stem = stem_of(listing_path);
  for (const char* extension : {".asm", ".s", ".a", ".s05", ".asx"})
    if (is_regular_file(stem + extension)) return base_of(stem) + extension;
  return base_of(stem) + ".asm";
}

bool stop_asked() {
  // Called for its side effect alone, before the flags are looked at.
  key_available();
  return break_pending != 0 || termination_requested();
}

bool looks_like_asxxxx(const char* line, size_t length) {
  std::string_view text(line, length);
  if (text.substr(0, 1) == "\f") text.remove_prefix(1);
  if (text.substr(0, 6) == "ASxxxx") return true;
  // A listed line without a page header (-p): a line number in columns 26-30.
  return length > 31 && line[30] >= '0' && line[30] <= '9' && line[31] == ' ';
}

// The file's lines, their line ends taken off, to take(line, length, number) until it
// returns false, within the bounds.
template <typename Take>
ReadEnd read_lines(DosTextReader& reader, Take take) {
  char line[kLineSize];
  size_t length = 0;
  uint32_t number = 0;
  bool piece_goes_on = false;
  while (true) {
    if (reader.position() >= kMostBytesRead || number >= kMostLines) return ReadEnd::kCut;
    if (stop_asked()) return ReadEnd::kStopped;
    if (!reader.read_line(line, sizeof line, &length)) return ReadEnd::kWhole;
    bool ends = length > 0 && line[length - 1] == '\n';
    if (ends) --length;
    // Only the first piece of an overlong line goes to take. The others do not advance number
    // either, so it stays the line's number in the file.
    bool continuation = piece_goes_on;
    piece_goes_on = !ends;
    if (continuation) continue;  // the rest of a line too long for a listing's
    ++number;
    // A reader that has had enough also ends as kWhole; if it turned the file down, the reason
    // travels in ReadResult::refusal, and kCut and kStopped keep their meaning.
    if (!take(line, length, number)) return ReadEnd::kWhole;
  }
}

struct ReadResult {
  ReadEnd end = ReadEnd::kWhole;
  size_t unreadable = 0;
  size_t left_out = 0;
  const char* refusal = nullptr;
};

// The first line tells an ASxxxx listing from a Motorola one (a Motorola assembler's
// listing may well be named .lst); a .rst is always sdld6808's.
bool is_asxxxx_listing(const std::string& path) {
  if (ends_with(path, ".rst")) return true;
  // A reader of its own, so that the caller's still stands at the start of the file when the
  // listing is parsed.
  DosTextReader peek;
  char first[kLineSize];
  size_t length = 0;
  return peek.open_regular(path.c_str()) && peek.read_line(first, sizeof first, &length) &&
         looks_like_asxxxx(first, length);
}

// The lines of an include file named in the listing at path, counted once each.
class IncludeLengths {
 public:
  explicit IncludeLengths(const std::string& path) : folder_(folder_of(path)) {}
  uint32_t operator()(const std::string& name) {
    // A count of 0 is kept as well, so an include file that cannot be read is not tried again.
    // Names beyond the limit get 0 without being stored.
    auto known = counted_.find(name);
    if (known != counted_.end()) return known->second;
    if (counted_.size() >= kMostIncludesCounted) return 0;
    // Relative names are taken from the listing's folder, not from the current directory.
    uint32_t lines = count_lines(name.starts_with("/") ? name : folder_ + name);
    counted_.emplace(name, lines);
    return lines;
  }

 private:
  std::string folder_;
  std::map<std::string, uint32_t> counted_;
};

ReadResult read_asxxxx_listing(const std::string& path, DosTextReader& reader,
                               SourceListing& listing) {
  ListingModule module;
  module.name = base_of(stem_of(path));
  module.listing = path;
  // All modules share listing.lines, so a module is the range of line_count lines from first_line.
  // If the first listing gave 120 lines, the second starts at 120.
  module.first_line = static_cast<uint32_t>(listing.lines.size());
  // Shared with the callback, so copies of the lambda use the same counts and the cache lives as
  // long as any of them.
  auto lengths = std::make_shared<IncludeLengths>(path);
  AsxxxxListingReader asx(listing, source_file_of(path), ends_with(path, ".rst"),
                          [lengths](const std::string& name) { return (*lengths)(name); });
  ReadResult result;
  result.end = read_lines(reader, [&](const char* line, size_t length, uint32_t) {
    return asx.take_line(line, length);
  });
  result.unreadable = asx.unreadable();
  result.left_out = asx.left_out();
  result.refusal = asx.refusal();
  asx.finish(&module);
  // Computed after finish, so that lines it may append belong to the module too.
  module.line_count = static_cast<uint32_t>(listing.lines.size()) - module.first_line;
  listing.modules.push_back(std::move(module));
  return result;
}

ReadResult read_motorola_listing(const std::string& path, DosTextReader& reader,
                                 SourceListing& listing) {
  ListingModule module;
  module.name = base_of(stem_of(path));
  module.listing = path;
  module.first_line = static_cast<uint32_t>(listing.lines.size());
  MotorolaListingReader motorola(listing, base_of(path));
  ReadResult result;
  result.end = read_lines(reader, [&](const char* line, size_t length, uint32_t number) {
    return motorola.take_line(line, length, number);
  });
  result.unreadable = motorola.unreadable();
  module.line_count = static_cast<uint32_t>(listing.lines.size()) - module.first_line;
  listing.modules.push_back(std::move(module));
  return result;
}

ReadResult read_listing(const std::string& path, DosTextReader& reader, SourceListing& listing) {
  return is_asxxxx_listing(path) ? read_asxxxx_listing(path, reader, listing)
                                 : read_motorola_listing(path, reader, listing);
}

size_t code_lines(const SourceListing& listing) { return listing.by_address.size(); }

std::string plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// One line about a load, or empty when there is nothing to say.
std::string say_read(const std::string& name, const ReadResult& result, size_t code) {
  // Each part begins with a comma, to follow the closing parenthesis: two unreadable lines and 40
  // of code give "Listing (x.lst), 2 lines that could not be read skipped: 40 lines of code."
  std::string said;
  // The figures repeat kMostBytesRead and kMostLines in words and have to change with them.
  if (result.end == ReadEnd::kCut) said += ", cut after 32 MB or 1048576 lines";
  if (result.end == ReadEnd::kStopped) said += ", stopped";
  if (result.unreadable > 0)
    said += ", " + plural(result.unreadable, "line") + " that could not be read skipped";
  if (result.left_out > 0)
    said += ", " + plural(result.left_out, "line") +
            " of relocatable areas left out (their linked addresses are in the .rst"
            " of sdld6808 -u)";
  if (said.empty()) return said;
  return "Listing (" + visible_text(name.c_str()) + ")" + said + ": " + plural(code, "line") +
         " of code.";
}

}  // namespace

// state owns the listing: the pointer is good only until the next successful load, discard, reload
// or reset.
const SourceListing* source_listing() { return state.listing.get(); }
const std::string& source_listing_name() { return state.name; }

std::string joined_names(const std::vector<std::string>& paths) {
  std::string names;
  for (const std::string& path : paths) names += (names.empty() ? "" : ", ") + path;
  return names;
}

bool read_program_listings(const std::vector<std::string>& paths, SourceListing* listing,
                           std::string* said) {
  said->clear();
  *listing = SourceListing{};
  std::string shown = visible_text(joined_names(paths).c_str());
  constexpr char kUnreadable[] = "is not a file that can be read";
  ReadResult total;
  std::vector<std::pair<std::string, std::string>> refused;  // a listing and why
  // A path that cannot be opened or is refused is noted and the next one tried. A cut or a break
  // ends the loop, leaving later paths unread, yet the lines gathered so far still count and can
  // make the load succeed.
  for (const std::string& path : paths) {
    DosTextReader reader;
    if (!reader.open_regular(path.c_str())) {
      refused.emplace_back(path, kUnreadable);
      continue;
    }
    ReadResult result = read_listing(path, reader, *listing);
    total.unreadable += result.unreadable;
    total.left_out += result.left_out;
    if (result.refusal) refused.emplace_back(path, result.refusal);
    if (result.end != ReadEnd::kWhole) {
      total.end = result.end;
      break;
    }
  }
  // Otherwise the same break would still be pending for whatever tests the flag next. A
  // termination request is left standing.
  if (total.end == ReadEnd::kStopped) break_pending = 0;  // the break has been acted on
  // code_lines looks at by_address, so the index must be built, over the lines of all modules,
  // before the tests below.
  index_source_lines(*listing);
  // With a single path its own reason makes the whole message. With several, the reasons are
  // gathered in not_read, each with its path.
  if (code_lines(*listing) == 0 && paths.size() == 1 && !refused.empty()) {
    const std::string& why = refused[0].second;
    *said = "Listing (" + shown + ") " + why + (why == kUnreadable ? "." : ": not loaded.");
    return false;
  }
  std::string not_read;
  for (const auto& [path, why] : refused)
    not_read += (not_read.empty() ? "" : "; ") + visible_text(path.c_str()) + " " + why;
  // Code was found, but none with a final address. This is tested before the general case below,
  // whose "holds no line of code" would mislead here.
  if (code_lines(*listing) == 0 && refused.empty() && total.left_out > 0) {
    *said = "Listing (" + shown + "): its " + plural(total.left_out, "line") +
            " of code are in relocatable areas, whose addresses the .rst of sdld6808 -u"
            " has: not loaded.";
    return false;
  }
  // An empty list of paths ends here too.
  if (code_lines(*listing) == 0) {
    *said = "Listing (" + shown + ") holds no line of code" +
            (not_read.empty() ? "" : " (" + not_read + ")") + ": not loaded.";
    return false;
  }
  *said = say_read(joined_names(paths), total, code_lines(*listing));
  // say_read is silent about a smooth read, so the sentence may have to be started here: "Listing
  // (a.rst, b.rst): 40 lines of code. Not read: b.rst is not a file that can be read."
  if (!not_read.empty()) {
    if (said->empty())
      *said = "Listing (" + shown + "): " + plural(code_lines(*listing), "line") + " of code.";
    *said += " Not read: " + not_read + ".";
  }
  return true;
}

bool load_source_listings(const std::vector<std::string>& paths, std::string* said) {
  auto listing = std::make_unique<SourceListing>();
  if (!read_program_listings(paths, listing.get(), said)) return false;
  state.listing = std::move(listing);
  state.name = joined_names(paths);
  return true;
}

bool load_source_listing(const char* path, std::string* said) {
  return load_source_listings({path}, said);
}

void discard_source_listing() {
  state.listing.reset();
  state.name.clear();
}

void choose_source_listing(ListingChoice choice, const std::string& name) {
  state.choice = choice;
  // Nothing is loaded here; the choice takes effect at the next reload_source_listing. A name
  // given with another choice is dropped.
  state.named = choice == ListingChoice::kNamed ? name : std::string();
}

ListingChoice source_listing_choice() { return state.choice; }

std::vector<std::string> named_listings(const std::string& names) {
  // Tried first so that a path with blanks works: "my prog.lst" is one listing if that file
  // exists, else the two words "my" and "prog.lst".
  if (is_regular_file(names)) return {names};
  std::vector<std::string> paths;
  size_t at = 0;
  while (at < names.size()) {
    size_t end = names.find(' ', at);
    if (end == std::string::npos) end = names.size();
    // Runs of blanks yield no empty names.
    if (end > at) paths.push_back(names.substr(at, end - at));
    at = end + 1;
  }
  return paths;
}

namespace {

// The files an sdld6808 map names under "Files Linked" (the .rel of each module).
std::vector<std::string> linked_files(const std::string& map) {
  std::vector<std::string> files;
  AsxxxxMap layout;
  // A file that is not a map gives an empty list, which is how program_listing_paths tells the two
  // apart.
  if (!read_asxxxx_map(map, &layout)) return files;
  for (const AsxxxxLinkedModule& module : layout.modules) {
    // The limit for include files serves here as well, since listing_of may open two files for
    // each module.
    if (files.size() >= kMostIncludesCounted) break;
    files.push_back(module.file);
  }
  return files;
}

// A listing beside the file: its stem with .rst, else .lst.
std::string listing_of(const std::string& file) {
  // The .rst goes first because it has the linked addresses. Given "prog.lst" itself, this still
  // prefers a "prog.rst" beside it.
  for (const char* extension : {".rst", ".lst"}) {
    std::string candidate = stem_of(file) + extension;
    if (is_regular_file(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace

std::vector<std::string> program_listing_paths(const std::string& path) {
  std::vector<std::string> paths;
  if (path.empty()) return paths;
  // The linker's order is kept and modules without a listing are passed over. For "out/prog.map"
  // naming "m1.rel", the search is for "out/m1.rst", then "out/m1.lst".
  for (const std::string& module : linked_files(path)) {
    std::string beside = module.starts_with("/") ? module : folder_of(path) + module;
    std::string listing = listing_of(beside);
    if (!listing.empty()) paths.push_back(listing);
  }
  if (!paths.empty()) return paths;
  // Also reached by a map none of whose modules has a listing; it is then treated like any other
  // file, by its own stem.
  std::string listing = listing_of(path);
  if (!listing.empty()) paths.push_back(listing);
  return paths;
}

namespace {

// The listings beside the symbol file or the load file.
std::vector<std::string> listings_beside() {
  // The first file that leads to any listing decides; those of the symbol file and the load file
  // are not mixed.
  for (const char* file : {symbol_file_name, load_file_name}) {
    std::vector<std::string> paths = program_listing_paths(file);
    if (!paths.empty()) return paths;
  }
  // Only when nothing lies beside either file is a symbol file of such a format offered as the
  // listing itself.
  if ((symbol_format[0] == 'm' || symbol_format[0] == 'M') && is_regular_file(symbol_file_name))
    return {symbol_file_name};
  return {};
}

}  // namespace

std::vector<std::string> source_listings_beside() { return listings_beside(); }

std::string source_listing_beside() {
  std::vector<std::string> paths = listings_beside();
  return paths.empty() ? std::string() : paths.front();
}

void reload_source_listing() {
  // Done before the choice is looked at, so with kOff, or when no path is found, the session ends
  // up without a listing.
  discard_source_listing();
  std::vector<std::string> paths;
  if (state.choice == ListingChoice::kNamed) paths = named_listings(state.named);
  if (state.choice == ListingChoice::kBeside) paths = listings_beside();
  if (paths.empty()) return;
  std::string said;
  bool loaded = load_source_listings(paths, &said);
  // A listing beside the files that is no listing is not worth a word; one named is.
  if (!loaded && state.choice == ListingChoice::kBeside) said.clear();
  // Compared only after a successful load; otherwise there is no listing to hold against the load
  // file.
  std::string stale = loaded ? listing_disagreement(load_file_name) : std::string();
  if (termination_requested()) return;
  // Lines below the screen drawn next, which no key has to answer: a key typed ahead
  // stays the user's.
  for (const std::string* line : {&said, &stale}) {
    if (!line->empty()) post_notice_line(*line);
  }
}

std::string listing_disagreement(const char* load_file) {
  const SourceListing* listing = source_listing();
  if (!listing || load_file[0] == '\0') return std::string();
  auto image = std::make_unique<SrecordImage>();
  if (!read_srecord_image(load_file, image.get())) return std::string();
  size_t differing = 0;
  // Address 0 is a valid place, so -1 stands for none found yet.
  int first = -1;
  for (uint32_t place : listing->by_address) {
    const SourceLine& line = listing->lines[place];
    for (uint32_t i = 0; i < line.byte_count; ++i) {
      // The cast wraps past FFFF to 0000, which keeps the index within 16 bits.
      uint16_t at = static_cast<uint16_t>(line.address + i);
      // A byte the load file does not have counts as differing. The check runs one way: bytes of
      // the load file that no listing line covers are not noticed.
      if (image->present.test(at) && image->memory[at] == listing->byte_of(line, i)) continue;
      if (first < 0) first = at;
      ++differing;
    }
  }
  if (differing == 0) return std::string();
  char where[8];
  std::snprintf(where, sizeof where, "%04X", first);
  return "Listing (" + visible_text(state.name.c_str()) + ") is not that of " +
         visible_text(load_file) + ": " + plural(differing, "byte") + " differ" +
         (differing == 1 ? "s" : "") + ", the first at " + where + ".";
}

// The fresh value brings back kBeside as well as freeing the listing, unlike
// discard_source_listing.
void reset_listing_file() { state = ListingFileState{}; }
