#include "forms/evm_breakpoints.h"

#include <cstdint>
#include <cstring>

#include "console/console_output.h"
#include "console/screen.h"
#include "console/screen_size.h"
#include "console/text_helpers.h"
#include "console/unattended.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/parsing/monitor_command.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

void send_text(const char* text) { link_send_text(evm_port, text, std::strlen(text)); }

// The monitor needs time to take each piece. It has taken a piece once it has echoed
// its characters, and "nobr" once it has answered with its prompt; a board that gives
// no sign gets ms, counted from when the piece has left the transmit ring.
void pause_for_monitor(int ms, const LinkArrivals& before, uint64_t echoed, uint64_t prompts) {
  link_tx_idle(evm_port);
  link_pause_for_answer(ms, before, echoed, prompts);
}

void send_nobr(int ms) {
  const LinkArrivals before = link_arrivals();
  send_text("nobr");
  link_send_line_end();
  pause_for_monitor(ms, before, 0, 1);
}

}  // namespace

void send_breakpoints(BreakpointEntry* table) {
  cursor_to(25, 1);
  // On a terminal of fewer rows than the layout the last row is the footer's last line:
  // the board's echo goes on a row of its own below it, the form scrolled up by one.
  if (!console_unattended() && screen_rows() < kScreenRows) {
    console_put_char('\n');
    console_flush();
  }
  bool any_active = false;
  for (BreakpointEntry* entry = table; entry->expression; ++entry)
    if (is_active(entry->expression, entry->on_off)) any_active = true;
  if (!any_active) return;
  send_nobr(kBreakpointPieceMs);
  // Each piece waits for the echo of the line so far, "br" and the pieces before it.
  const LinkArrivals before = link_arrivals();
  uint64_t line_length = 2;
  send_text("br");
  for (BreakpointEntry* entry = table; entry->expression; ++entry) {
    if (!is_active(entry->expression, entry->on_off)) continue;
    link_send_char(evm_port, ' ');
    send_text(entry->address_text);
    line_length += 1 + std::strlen(entry->address_text);
    pause_for_monitor(kBreakpointPieceMs, before, line_length, 0);
  }
  link_send_line_end();
}

void clear_breakpoints() {
  for (BreakpointEntry* entry = breakpoint_table; entry->expression; ++entry)
    if (is_filled(entry->expression)) std::strcpy(entry->on_off, "0");
  console_write(kEightBlanks);
  console_flush();
  send_nobr(kClearBreakpointsMs);
}

bool resolve_active_rows(BreakpointEntry* table) {
  for (BreakpointEntry* entry = table; entry->expression; ++entry) {
    if (!is_active(entry->expression, entry->on_off)) continue;
    char expression[kExpressionSize];
    char address[kAddressTextSize];
    copy_text(expression, entry->expression, sizeof expression);
    if (!entry->validator(expression, address)) return false;
    copy_text(entry->address_text, address, kAddressSize);
  }
  return true;
}
