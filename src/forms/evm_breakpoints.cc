#include "forms/evm_breakpoints.h"

#include <cstring>

#include "console/console_output.h"
#include "console/screen.h"
#include "console/text_helpers.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/parsing/monitor_command.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

void send_text(const char* text) { link_send_text(evm_port, text, std::strlen(text)); }

void send_nobr() {
  send_text("nobr");
  link_send_line_end();
}

// The monitor needs time to take each piece; the piece must have left the transmit ring
// for the pause to give it that time.
void pause_for_monitor(int ms) {
  link_tx_idle(evm_port);
  link_pause(ms);
}

}  // namespace

void send_breakpoints(BreakpointEntry* table) {
  cursor_to(25, 1);
  bool any_active = false;
  for (BreakpointEntry* entry = table; entry->expression; ++entry)
    if (is_active(entry->expression, entry->on_off)) any_active = true;
  if (!any_active) return;
  send_nobr();
  pause_for_monitor(kBreakpointPieceMs);
  send_text("br");
  for (BreakpointEntry* entry = table; entry->expression; ++entry) {
    if (!is_active(entry->expression, entry->on_off)) continue;
    link_send_char(evm_port, ' ');
    send_text(entry->address_text);
    pause_for_monitor(kBreakpointPieceMs);
  }
  link_send_line_end();
}

void clear_breakpoints() {
  for (BreakpointEntry* entry = breakpoint_table; entry->expression; ++entry)
    if (is_filled(entry->expression)) std::strcpy(entry->on_off, "0");
  console_write(kEightBlanks);
  console_flush();
  send_nobr();
  pause_for_monitor(kClearBreakpointsMs);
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
