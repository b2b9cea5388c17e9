/*
 * Turns the loss of a device into one step per pass, a message, a teardown or a try at reopening,
 * chosen from state that serial_link keeps.
 */
#include "terminal/link/link_watch.h"

#include "console/console_output.h"
#include "console/screen_size.h"
#include "console/visible_text.h"
#include "console/word_wrap.h"
#include "platform/serial_kit.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

void tell_in_use() {
  std::string told = "*** " + visible_text(link_device_name()) + " is " + link_in_use_reason() +
                     "; retrying less often.";
  console_printf("\n%s\n", wrap_words(told, static_cast<size_t>(screen_columns() - 1)).c_str());
}

}  // namespace

void link_watch() {
  link_begin_pass();
  // Comes ahead of the board's prompt, which link_poll_chars holds back until its next call.
  if (link_take_back_notice())
    console_printf("\n*** Link to %s is back.\n", visible_text(link_device_name()).c_str());
  switch (link_health()) {
    case LinkHealth::kUp:
      return;
    case LinkHealth::kLost:
      // What the EVM sent before the line went is shown before the line says so.
      if (evm_port->receive_waiting() > 0) return;
      // Deletes the old port with its receive ring, so bytes still unread would be lost without
      // the check above.
      link_go_down();
      if (link_take_in_use_notice()) {
        tell_in_use();
        return;
      }
      if (link_board_in_use()) return;  // refused again: said once already
      console_printf("\n*** Link to %s lost; retrying every second.\n",
                     visible_text(link_device_name()).c_str());
      return;
    case LinkHealth::kDown:
      // Success is not reported here, since the back notice waits for the board's prompt.
      link_reopen();
      if (link_take_in_use_notice()) tell_in_use();
      return;
  }
}
