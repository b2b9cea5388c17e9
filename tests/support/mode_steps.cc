#include "support/mode_steps.h"

#include <string>

namespace {

// The whole help screen is drawn (its last line too), and, when the EVM's line is the
// session's, the mode loop's opening line end has come. On another program's line (a
// board of its own) the session cannot see the line: the board's answer is let pass
// as a quiet screen.
bool opening_sent(VokSession& vok, int timeout_ms) {
  if (!vok.holds_evm_line()) {
    vok.settle(100);
    return true;
  }
  return vok.wait_until(
      [&] {
        return vok.screen_text().find(kHelpScreenLastLine) != std::string::npos &&
               vok.evm_received().find("\r\n") != std::string::npos;
      },
      timeout_ms);
}

}  // namespace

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
  // The mode's loop begins with a line end to the board (after the CR that opens the
  // line): once it has come, nothing of the start is still on its way.
  if (!opening_sent(vok, timeout_ms))
    return ::testing::AssertionFailure() << "no line end to the EVM: " << vok.evm_received();
  vok.clear_evm_received();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reach_native_mode(VokSession& vok, int timeout_ms) {
  ::testing::AssertionResult symbolic = reach_symbolic_mode(vok, timeout_ms);
  if (!symbolic) return symbolic;
  vok.type("\x0e");  // CNTL_N
  if (!vok.wait_for_text(kNativeModeHelpLine, timeout_ms))
    return ::testing::AssertionFailure() << "no native help screen:\n" << vok.screen_text();
  if (!opening_sent(vok, timeout_ms))
    return ::testing::AssertionFailure() << "no line end to the EVM: " << vok.evm_received();
  vok.clear_evm_received();
  return ::testing::AssertionSuccess();
}
