#include "forms/breakpoint_form.h"

#include <algorithm>
#include <cstring>

#include "console/keys.h"
#include "console/screen.h"
#include "console/session_log.h"
#include "console/text_helpers.h"
#include "console/visible_text.h"
#include "forms/evm_breakpoints.h"
#include "forms/form_layout.h"
#include "symbolic/parsing/expression.h"

int16_t active_breaks = 0;

namespace {

// Writes "   --   Active Breaks = <active_breaks>" just after the header line of the form
// drawn over table.
void show_active_breaks(const BreakpointEntry* table);

constexpr char kTitle[] = "Break Point Table";
constexpr char kHeader[] = " Address - On/Off - Symbolic Expression";
constexpr char kToggleLine[] = "   Press CNTL_T to toggle the breakpoint On (1) or Off (0)";
constexpr int kAddressColumn = 6;
constexpr int kOnOffColumn = 17;
constexpr int kExpressionColumn = 25;
constexpr int kMostActive = 5;

// The working copies belong to one run of the form, so opening it cannot fail.
struct RowCopies {
  char expression[kBreakpointRows][kEditCopySize];
  char on_off[kBreakpointRows][kOnOffCopySize];
  char address[kBreakpointRows][kAddressSize];
};

int count_rows(const BreakpointEntry* table) {
  int count = 0;
  while (table[count].expression) ++count;
  return count;
}

int title_row(const BreakpointEntry* table) { return std::max(table[0].row - 4, 0); }

int count_active_copies(const BreakpointEntry* table, int count) {
  int active = 0;
  for (int i = 0; i < count; ++i)
    if (is_active(table[i].expression_copy, table[i].on_off_copy)) ++active;
  return active;
}

// The address column holds at most 7 characters; padding wipes a longer old text.
void show_address(int row, const char* address) { print_at(row, kAddressColumn, "%-7s", address); }

void show_on_off(int row, const char* on_off) { print_at(row, kOnOffColumn, "%-1s", on_off); }

void show_row(const BreakpointEntry& entry) {
  show_address(entry.row, entry.address_copy);
  show_on_off(entry.row, entry.on_off_copy);
  print_at(entry.row, kExpressionColumn, "%s", visible_text(entry.expression_copy).c_str());
}

// A longer stored expression (a hand-edited settings file) is cut to the 79 characters
// of the working copy; the form shows the cut text and F1 saves what it shows.
void load_copies(BreakpointEntry& entry) {
  copy_text(entry.expression_copy, entry.expression, kEditCopySize);
  copy_text(entry.on_off_copy, entry.on_off, kOnOffCopySize);
  copy_text(entry.address_copy, entry.address_text, kAddressSize);
}

void draw_form(const char* title, const char* header, BreakpointEntry* table, int count,
               RowCopies& copies) {
  active_breaks = 0;
  clear_screen();
  int top = title_row(table);
  print_at(top, centred_column(title), "%s", title);
  print_at(top + 1, kRuleColumn, "%s", kFormRule);
  print_at(top + 2, kRuleColumn, "%s", header);
  print_at(top + 3, kRuleColumn, "%s", kFormRule);
  int last_row = 0;
  for (int i = 0; i < count; ++i) {
    BreakpointEntry& entry = table[i];
    entry.expression_copy = copies.expression[i];
    entry.on_off_copy = copies.on_off[i];
    entry.address_copy = copies.address[i];
    load_copies(entry);
    show_row(entry);
    if (is_active(entry.expression_copy, entry.on_off_copy)) ++active_breaks;
    last_row = std::max(last_row, static_cast<int>(entry.row));
  }
  show_active_breaks(table);
  print_at(last_row + 2, kRuleColumn, "%s", kFormRule);
  print_at(last_row + 3, kRuleColumn, "%s", kSaveOrAbortLine);
  print_at(last_row + 4, kRuleColumn, "%s", kToggleLine);
}

void release_copies(BreakpointEntry* table, int count) {
  for (int i = 0; i < count; ++i) {
    table[i].expression_copy = nullptr;
    table[i].on_off_copy = nullptr;
    table[i].address_copy = nullptr;
  }
}

// The typed text goes, the row holds its stored values again and shows them, and the
// count follows the mark that came back.
void refuse_row(BreakpointEntry* table, int count, BreakpointEntry& entry) {
  cursor_to(entry.row, kExpressionColumn);
  write_spaces(std::strlen(entry.expression_copy));
  load_copies(entry);
  show_row(entry);
  active_breaks = static_cast<int16_t>(count_active_copies(table, count));
  show_active_breaks(table);
}

void save_rows(BreakpointEntry* table, int count) {
  for (int i = 0; i < count; ++i) {
    BreakpointEntry& entry = table[i];
    copy_text(entry.expression, entry.expression_copy, kExpressionSize);
    copy_text(entry.address_text, entry.address_copy, kAddressSize);
    copy_text(entry.on_off, entry.on_off_copy, kOnOffSize);
  }
}

// CNTL_T on a filled row: off to on while fewer than five rows are on, on to off.
// Returns whether the mark changed.
bool toggle_mark(char* on_off_copy) {
  if (on_off_copy[0] == '0' && active_breaks < kMostActive) {
    std::strcpy(on_off_copy, "1");
    ++active_breaks;
    return true;
  }
  if (on_off_copy[0] == '1') {
    std::strcpy(on_off_copy, "0");
    --active_breaks;
    return true;
  }
  return false;
}

}  // namespace

namespace {

void show_active_breaks(const BreakpointEntry* table) {
  print_at(title_row(table) + 2, static_cast<int>(std::strlen(kHeader)) + kRuleColumn,
           "   --   Active Breaks = %d", active_breaks);
}

}  // namespace

int accept_form(BreakpointEntry*) { return 1; }

void reset_breakpoint_form() { active_breaks = 0; }

namespace {

// Edits one row's working copies: the expression from (row, start column), CNTL_T for
// the mark (the count of table's form shown again), Del to empty the row; returns ESC,
// Up, Down, Enter or F1.
int edit_breakpoint_row(const BreakpointEntry* table, char* expression_copy, char* address_copy,
                        char* on_off_copy, int row, int start_column, KeyFilter key_filter) {
  FieldVisit visit(expression_copy, row, start_column, true);
  for (;;) {
    int key = visit.next_key();
    if (ends_field_visit(key)) return key;
    if (is_rub_out_key(key)) {
      // At the beginning the key empties the whole expression, on the screen as well,
      // so that what stands there is what the row holds.
      if (visit.at_start()) {
        visit.blank_and_empty();
      } else {
        visit.rub_out();
      }
    } else if (key == CNTL_T) {
      if (is_filled(expression_copy) && toggle_mark(on_off_copy)) {
        show_active_breaks(table);
        show_on_off(row, on_off_copy);
      }
      visit.refuse();
    } else if (key == kKeyDel) {
      cursor_to(row, kAddressColumn);
      write_spaces(std::strlen(address_copy));
      address_copy[0] = '\0';
      visit.blank_and_empty();
    } else if (is_offerable_key(key) && key_filter && key_filter(key)) {
      visit.type(key);
    } else {
      visit.refuse();
    }
  }
}

}  // namespace

int run_breakpoint_form(const char* title, const char* header, BreakpointEntry* table,
                        BreakpointFormCheck form_check) {
  SessionLogPause pause;  // the form is a screen of its own, not part of the session's text
  int count = count_rows(table);
  if (count == 0 || count > kBreakpointRows) return ESC;
  RowCopies copies;
  for (;;) {
    draw_form(title, header, table, count, copies);
    int current = 0;
    for (;;) {
      BreakpointEntry& entry = table[current];
      int key =
          edit_breakpoint_row(table, entry.expression_copy, entry.address_copy, entry.on_off_copy,
                              entry.row, kExpressionColumn, entry.key_filter);
      if (key == ESC) {
        release_copies(table, count);
        return ESC;
      }
      if (!ends_field_visit(key)) continue;
      char result[kAddressTextSize];
      if (!entry.validator(entry.expression_copy, result)) {
        refuse_row(table, count, entry);
        continue;
      }
      if (result[0]) {
        show_address(entry.row, result);
        copy_text(entry.address_copy, result, kAddressSize);
      }
      if (key == kKeyUp) {
        if (current > 0) --current;
        continue;
      }
      current = (current + 1) % count;
      if (key != kKeyF1) continue;
      save_rows(table, count);
      release_copies(table, count);
      if (form_check(table)) return kKeyF1;
      break;  // refused as a whole: drawn again from the saved rows
    }
  }
}

void breakpoint_form() {
  if (run_breakpoint_form(kTitle, kHeader, breakpoint_table, accept_form) == ESC) {
    clear_screen();
  } else {
    send_breakpoints(breakpoint_table);
  }
}
