#include "terminal/link_watch.h"

#include "console/console_output.h"
#include "console/visible_text.h"
#include "platform/serial_kit.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

void link_watch() {
  link_begin_pass();
  switch (link_health()) {
    case LinkHealth::kUp:
      return;
    case LinkHealth::kLost:
      // What the EVM sent before the line went is shown before the line says so.
      if (evm_port->receive_waiting() > 0) return;
      link_go_down();
      console_printf("\n*** Link to %s lost; retrying every second.\n",
                     visible_text(link_device_name()).c_str());
      return;
    case LinkHealth::kDown:
      if (link_reopen())
        console_printf("\n*** Link to %s is back.\n", visible_text(link_device_name()).c_str());
      return;
  }
}
