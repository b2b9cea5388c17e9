#include "support/mode_steps.h"

#include <string>

::testing::AssertionResult reach_symbolic_mode(VokSession& vok, int timeout_ms) {
  bool shown = vok.wait_until(
      [&] {
        std::string s = vok.screen_text();
        bool help = s.find(kSymbolicModeHelpLine) != std::string::npos;
        if (!help && s.find(kStrikeAnyKey) != std::string::npos) vok.type(" ");
        return help;
      },
      timeout_ms);
  if (!shown) return ::testing::AssertionFailure() << "no help screen:\n" << vok.screen_text();
  vok.settle(100);
  vok.clear_evm_received();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reach_native_mode(VokSession& vok, int timeout_ms) {
  ::testing::AssertionResult symbolic = reach_symbolic_mode(vok, timeout_ms);
  if (!symbolic) return symbolic;
  vok.type("\x0e");  // CNTL_N
  if (!vok.wait_for_text(kNativeModeHelpLine, timeout_ms))
    return ::testing::AssertionFailure() << "no native help screen:\n" << vok.screen_text();
  vok.settle(100);
  vok.clear_evm_received();
  return ::testing::AssertionSuccess();
}
