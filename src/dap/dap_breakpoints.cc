/*
 * Keeps the session's breakpoints and judges on the PC whether a stop at an address counts.
 * replace puts the client's new list for one kind into the book, allot then decides which entries
 * get a place on the board, and board_addresses gives the addresses to send. When the board stops,
 * at finds the verified entries there, and condition_holds and hit_count_stops test them. The
 * pointers that replace, allot and at return lead into the book, so they hold until the next
 * replace or clear and no longer.
 */
#include "dap/dap_breakpoints.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "symbolic/parsing/expression.h"
#include "symbols/symbol_table.h"

namespace {

std::string trimmed(const std::string& text) {
  size_t from = text.find_first_not_of(" \t");
  if (from == std::string::npos) return "";
  size_t to = text.find_last_not_of(" \t");
  return text.substr(from, to + 1 - from);
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool address_of(const std::string& text, uint16_t* address, std::string* error) {
  return resolve_address(text, address, error);
}

}  // namespace

// Without symbols, one to four hexadecimal digits are taken as they are: "1F0" gives $01F0, while
// "10000" or "1F0+2" ends in *error. With symbols the text goes through resolve_expression, whose
// result in out is again read as hexadecimal.
bool resolve_address(const std::string& expression, uint16_t* address, std::string* error) {
  std::string text = trimmed(expression);
  // Without symbols a number needs no look-up (which would say so on a screen of its own).
  if (!symbol_table && !text.empty() && text.size() <= 4 &&
      text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
    *address = static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
  }
  if (!symbol_table) {
    *error = "no symbols are loaded: " + text + " is no hexadecimal address";
    return false;
  }
  char buffer[kErrorTextSize];
  char out[kAddressTextSize];
  char message[kErrorTextSize];
  std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
  if (!resolve_expression(buffer, out, message)) {
    std::string said = message;
    size_t from = said.find_first_not_of(" \n");
    *error = from == std::string::npos ? said : said.substr(from);
    return false;
  }
  *address = static_cast<uint16_t>(std::strtoul(out, nullptr, 16));
  return true;
}

namespace {

// Register names are tried first, so "a" is register A and not the number $A. A word in brackets
// gives the byte at that address; what remains is resolved to an address, and the address itself
// is the value.
bool value_of(const std::string& word, const ConditionValues& values, long* value,
              std::string* error) {
  std::string text = lowered(trimmed(word));
  const BoardRegisters& r = values.registers;
  if (text == "a") return *value = r.a, true;
  if (text == "x") return *value = r.x, true;
  if (text == "sp") return *value = r.sp, true;
  if (text == "pc") return *value = r.pc, true;
  if (text == "cc") return *value = r.cc, true;
  uint16_t address = 0;
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    if (!address_of(text.substr(1, text.size() - 2), &address, error)) return false;
    uint8_t byte = 0;
    // Calling an empty std::function throws, so a missing read_byte is caught here and treated
    // like a failed read.
    if (!values.read_byte || !values.read_byte(address, &byte)) {
      *error = "the byte at " + text + " cannot be read";
      return false;
    }
    *value = byte;
    return true;
  }
  if (!address_of(text, &address, error)) return false;
  *value = address;
  return true;
}

}  // namespace

bool condition_holds(const std::string& condition, const ConditionValues& values,
                     std::string* error) {
  // The two-character operators must come first: with "<" ahead of "<=", the condition "x<=5"
  // would be split at "<" and leave "=5" as its right side.
  static const char* const kOperators[] = {"==", "!=", "<=", ">=", "<", ">"};
  for (const char* op : kOperators) {
    size_t at = condition.find(op);
    if (at == std::string::npos) continue;
    long left = 0, right = 0;
    if (!value_of(condition.substr(0, at), values, &left, error) ||
        !value_of(condition.substr(at + std::strlen(op)), values, &right, error))
      return true;
    std::string name = op;
    if (name == "==") return left == right;
    if (name == "!=") return left != right;
    if (name == "<=") return left <= right;
    if (name == ">=") return left >= right;
    if (name == "<") return left < right;
    return left > right;
  }
  long value = 0;
  if (!value_of(condition, values, &value, error)) return true;
  return value != 0;
}

// The operator characters are peeled off the front and the rest is read as a decimal N. "%3" stops
// at hits 3, 6 and 9; "%0" never stops, as n > 0 also keeps a zero out of the division. An
// operator not handled below, such as "<", stops at each hit.
bool hit_count_stops(const std::string& hit_condition, int hits) {
  std::string text = trimmed(hit_condition);
  if (text.empty()) return true;
  std::string op;
  while (!text.empty() && std::strchr("=<>%", text[0])) {
    op.push_back(text[0]);
    text.erase(0, 1);
  }
  long n = std::strtol(trimmed(text).c_str(), nullptr, 10);
  if (op.empty() || op == "==") return hits == n;
  if (op == ">=") return hits >= n;
  if (op == ">") return hits > n;
  if (op == "%") return n > 0 && hits % n == 0;
  return true;
}

std::vector<DapBreakpoint*> BreakpointBook::replace(BreakpointKind kind, const std::string& source,
                                                    std::vector<DapBreakpoint> wanted) {
  // A breakpoint asked for again keeps its id and its hits.
  std::vector<DapBreakpoint> kept;
  // Entries of the group being replaced go to old, the others to kept. What is still in old at the
  // end was not asked for again and is dropped.
  std::vector<DapBreakpoint> old;
  for (DapBreakpoint& one : book_) {
    bool same_group = one.kind == kind && (kind != BreakpointKind::kSource || one.source == source);
    (same_group ? old : kept).push_back(one);
  }
  for (DapBreakpoint& one : wanted) {
    auto same = std::find_if(old.begin(), old.end(), [&](const DapBreakpoint& o) {
      return o.placed == one.placed && o.address == one.address && o.line == one.line &&
             o.condition == one.condition && o.hit_condition == one.hit_condition;
    });
    if (same != old.end()) {
      one.id = same->id;
      one.hits = same->hits;
      one.verified = same->verified;
      // An old entry is matched once: of two equal breakpoints in wanted, the second gets the next
      // old match or a new id.
      old.erase(same);
    } else {
      one.id = next_id_++;
    }
    one.kind = kind;
    one.source = source;
    kept.push_back(one);
  }
  // Ids are given out in rising order, so sorting by id puts the oldest first, which is the order
  // in which allot hands out places.
  std::sort(kept.begin(), kept.end(),
            [](const DapBreakpoint& a, const DapBreakpoint& b) { return a.id < b.id; });
  book_ = std::move(kept);
  std::vector<DapBreakpoint*> fresh;
  // The pointers are taken after book_ has its final storage; taken earlier they would dangle.
  // Looking up by id restores the order of wanted.
  for (const DapBreakpoint& one : wanted) {
    for (DapBreakpoint& b : book_) {
      if (b.id == one.id) fresh.push_back(&b);
    }
  }
  return fresh;
}

// Places are counted by distinct address: two breakpoints at $0200 take one. With five addresses
// held, a breakpoint on a sixth stays unverified until a later call finds room.
std::vector<const DapBreakpoint*> BreakpointBook::allot(const std::vector<DapBreakpoint*>& fresh) {
  std::set<uint16_t> held;
  std::vector<const DapBreakpoint*> changed;
  for (DapBreakpoint& one : book_) {
    bool was = one.verified;
    if (!one.placed) {
      one.verified = false;
    } else if (held.count(one.address) || held.size() < kBoardBreakpoints) {
      held.insert(one.address);
      one.verified = true;
      one.message.clear();
    } else {
      one.verified = false;
      one.message = "the board holds " + std::to_string(kBoardBreakpoints) +
                    " breakpoints at most: remove one to make room";
    }
    bool is_fresh = std::find(fresh.begin(), fresh.end(), &one) != fresh.end();
    if (was != one.verified && !is_fresh) changed.push_back(&one);
  }
  return changed;
}

std::vector<uint16_t> BreakpointBook::board_addresses() const {
  std::set<uint16_t> held;
  for (const DapBreakpoint& one : book_) {
    if (one.verified) held.insert(one.address);
  }
  return {held.begin(), held.end()};
}

std::vector<DapBreakpoint*> BreakpointBook::at(uint16_t address) {
  std::vector<DapBreakpoint*> found;
  for (DapBreakpoint& one : book_) {
    if (one.verified && one.address == address) found.push_back(&one);
  }
  return found;
}
