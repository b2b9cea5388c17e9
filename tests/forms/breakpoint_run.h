// The fixture of the Break Point Table tests and of the br and nobr commands.
#pragma once

#include <string>

#include "forms/breakpoint_form.h"
#include "forms/form_keys.h"
#include "support/fake_seams.h"
#include "support/screen_model.h"
#include "symbolic/test_symbols.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

// One Break Point Table with a few symbols, a fresh table and an open line to the EVM.
struct BreakpointRun {
  FakeSeams fakes;
  TestSymbols symbols{{{"main", "01ff"}, {"data", "80"}, {"big", "12345"}, {"none", ""}}};

  BreakpointRun() {
    link_open();
    link_tx_idle(evm_port);
    fakes.device()->sent().clear();
  }

  void run(const KeyScript& keys) {
    press(fakes.keys, keys);
    breakpoint_form();
  }
  const std::string& sent() {
    link_tx_idle(evm_port);
    return fakes.device()->sent();
  }
  ScreenModel screen(const std::string& marker = "") const {
    return screen_of(fakes.console, marker);
  }
  // The form as it stood when ESC left it (ESC clears the screen).
  ScreenModel screen_before_esc() const {
    const std::string& text = fakes.console.text();
    ScreenModel model;
    model.feed(text.substr(0, text.rfind("\x1b[2J")));
    return model;
  }
};
