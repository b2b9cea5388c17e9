#include "support/mode_steps.h"

#include <string>

namespace {

// True when what vok wrote holds the help screen's last line and, after its last
// showing, `count` of the board's prompts.
bool prompts_after_help(VokSession& vok, char prompt, int count) {
  const std::string& out = vok.output();
  size_t at = out.rfind(kHelpScreenLastLine);
  if (at == std::string::npos) return false;
  for (int i = 0; i < count; ++i) {
    at = out.find(prompt, at + 1);
    if (at == std::string::npos) return false;
  }
  return true;
}

// The whole help screen is drawn (its last line too), and the mode's opening line end
// has come to the EVM: on the session's own line the test sees the bytes. On another
// program's line the session cannot see the line, only the board's answer: a prompt for
// each line end of the opening (`count` of them), drawn after the help screen. A line
// that nobody answers (a held pseudo-terminal, a file) shows no answer, and no other
// condition tells it from a board that is slow to answer: for it the wait ends after
// kNoAnswerMs, by far longer than a board at 9600 baud takes to send its prompts.
constexpr int kNoAnswerMs = 100;

bool opening_sent(VokSession& vok, char prompt, int count, int timeout_ms) {
  if (!vok.holds_evm_line()) {
    if (!vok.wait_for_text(kHelpScreenLastLine, timeout_ms)) return false;
    vok.wait_until([&] { return prompts_after_help(vok, prompt, count); }, kNoAnswerMs);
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
  // line): once it has come, or a board's prompts for both, nothing of the start is still
  // on its way.
  if (!opening_sent(vok, '$', 2, timeout_ms))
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
  if (!opening_sent(vok, '>', 1, timeout_ms))
    return ::testing::AssertionFailure() << "no line end to the EVM: " << vok.evm_received();
  vok.clear_evm_received();
  return ::testing::AssertionSuccess();
}
