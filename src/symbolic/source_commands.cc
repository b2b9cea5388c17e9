#include "symbolic/source_commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "console/fault_messages.h"
#include "console/screen.h"
#include "console/visible_text.h"
#include "forms/breakpoint_table.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/source_beside_answers.h"
#include "symbols/listing_file.h"
#include "symbols/source_listing.h"
#include "terminal/link/program_state.h"

namespace {

constexpr size_t kListedBefore = 8;
constexpr size_t kMostListed = 20;  // with the command's own line, within 25 rows
constexpr size_t kListedColumns = 79;

std::string trimmed(const char* text) {
  std::string name = text;
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

void say_loaded() {
  const SourceListing* listing = source_listing();
  if (!listing) {
    console_write(source_listing_choice() == ListingChoice::kOff
                      ? "\nSource listings are off (src FILE loads one)."
                      : "\nNo source listing is loaded.");
    return;
  }
  std::string files;
  for (const std::string& file : listing->files) files += (files.empty() ? "" : ", ") + file;
  console_printf("\nSource listing (%s): %zu lines of code, from %s.",
                 visible_text(source_listing_name().c_str()).c_str(), listing->by_address.size(),
                 visible_text(files.c_str()).c_str());
}

void load_named(const std::string& name) {
  std::string said;
  if (!load_source_listings(named_listings(name), &said)) {
    console_printf("\n%s", said.c_str());
    return;
  }
  choose_source_listing(ListingChoice::kNamed, name);
  if (!said.empty()) console_printf("\n%s", said.c_str());
  std::string stale = listing_disagreement(load_file_name);
  if (!stale.empty()) console_printf("\n%s", stale.c_str());
  say_loaded();
}

bool hex4(const char* text, uint16_t* value) {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    v = v * 16 + static_cast<unsigned>(digit);
  }
  if (text[4] != '\0') return false;
  *value = static_cast<uint16_t>(v);
  return true;
}

// The addresses of the active breakpoints.
std::vector<uint16_t> break_addresses() {
  std::vector<uint16_t> addresses;
  for (int row = 0; row < kBreakpointRows; ++row) {
    const BreakpointEntry& entry = breakpoint_table[row];
    uint16_t address = 0;
    if (is_active(entry.expression, entry.on_off) && hex4(entry.address_text, &address))
      addresses.push_back(address);
  }
  return addresses;
}

bool holds(const SourceLine& line, uint16_t address) {
  return static_cast<uint32_t>(address) - line.address < line.byte_count;
}

// The address list is to show: EXPR's, or the last PC; false when there is none.
bool wanted_address(char* rest, uint16_t* address) {
  if (trimmed(rest).empty()) {
    if (last_reported_pc() < 0) {
      console_write("\nThe board has reported no PC yet: list EXPR names the address.");
      return false;
    }
    *address = static_cast<uint16_t>(last_reported_pc());
    return true;
  }
  char resolved[kAddressTextSize];
  char error[kErrorTextSize];
  if (!resolve_expression(rest, resolved, error)) {
    // A line, as list's other answers are: no key answers it, so none typed ahead is
    // taken from the next command line.
    show_fault("%s", error);
    return false;
  }
  if (!hex4(resolved, address)) {
    console_printf("\nAddress (%s) is not four hexadecimal digits.",
                   visible_text(resolved).c_str());
    return false;
  }
  return true;
}

}  // namespace

int command_src(char*, char* rest) {
  std::string name = trimmed(rest);
  if (name.empty()) {
    say_loaded();
  } else if (name == "off") {
    choose_source_listing(ListingChoice::kOff);
    discard_source_listing();
    console_write("\nSource listings are off.");
  } else {
    load_named(name);
  }
  return 1;
}

int command_list(char*, char* rest) {
  const SourceListing* listing = source_listing();
  if (!listing) {
    console_write("\nNo source listing is loaded (src FILE loads one).");
    return 0;
  }
  uint16_t address = 0;
  if (!wanted_address(rest, &address)) return 0;
  const SourceLine* target = source_line_at(*listing, address);
  if (!target) {
    console_printf("\nNo line of the listing holds %04X.", static_cast<unsigned>(address));
    return 0;
  }
  size_t at = static_cast<size_t>(target - listing->lines.data());
  size_t from = at > kListedBefore ? at - kListedBefore : 0;
  size_t to =
      from + kMostListed < listing->lines.size() ? from + kMostListed : listing->lines.size();
  int pc = last_reported_pc();
  std::vector<uint16_t> breaks = break_addresses();
  for (size_t i = from; i < to; ++i) {
    const SourceLine& line = listing->lines[i];
    bool at_break = false;
    for (uint16_t b : breaks) at_break = at_break || holds(line, b);
    bool at_pc = pc >= 0 && holds(line, static_cast<uint16_t>(pc));
    std::string shown = std::string(at_break ? "*" : " ") + (at_pc ? ">" : " ") + " " +
                        source_place(*listing, line) + "  ";
    size_t room = shown.size() < kListedColumns ? kListedColumns - shown.size() : 0;
    shown += shown_source_text(line.text, room);
    while (shown.back() == ' ') shown.pop_back();  // a line without text
    console_printf("\n%s", shown.c_str());
  }
  return 1;
}
