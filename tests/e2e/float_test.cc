// The number, floating-point and memory commands in the real program, with a scripted
// monitor at the other end of the line.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "support/help_lines.h"
#include "support/monitor_session.h"

namespace {

// The monitor session of the support folder, ready in symbolic mode, with a count of the
// prompts shown.
struct FloatSession : MonitorSession {
  ::testing::AssertionResult ready() {
    if (!vok->wait_for_text(kSymbolicModeHelpLine))
      return ::testing::AssertionFailure() << "no help";
    // These bytes are waited for so that they are in before the clear below; arriving later, they
    // would spoil the exact comparisons of what the EVM received.
    if (!vok->wait_for_evm("\r\r\n")) return ::testing::AssertionFailure() << "no CR, CR LF";
    if (!vok->wait_for_text(kHelpScreenLastLine))
      return ::testing::AssertionFailure() << "the help screen is not drawn whole";
    vok->clear_evm_received();
    return ::testing::AssertionSuccess();
  }
  // The monitor's prompts shown so far (as "$").
  size_t prompts() {
    // Counts in all the output, where any "$" counts, so the number means something only against
    // an earlier one.
    return static_cast<size_t>(std::count(vok->output().begin(), vok->output().end(), '$'));
  }
  // The count must be taken before the typing that brings the prompt: taken later, it may include
  // that prompt already, and the wait fails.
  bool wait_for_prompt_after(size_t before) {
    return vok->wait_until([&] { return prompts() > before; });
  }
};

TEST(FloatEndToEnd, ConversionsAnswerOnTheScreen) {
  FloatSession s;
  ASSERT_TRUE(s.ready());
  // start is 0100 and gain 0200, so 104 is start + 0004 and gain+10, in hex, is 0210. The function
  // format keeps the leading mantissa bit and puts the sign in a fifth byte: -2.5 is -1.25 * 2,
  // giving 80 (127 + 1), a00000 and ff.
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"df 1.5\r", "IEEE Hex value = 3fc00000."},
      {"dff -2.5\r", "Function Hex value = 80a00000 ff."},
      {"fd 3c000000\r", "Decimal value of  IEEE hex (3c000000) = 0.007813."},
      {"FFD 80A00000 FF\r", "Decimal value of FUNCTION hex (80a00000 ff) = -2.500000."},
      {"df abc\r", "Value (abc) is not a number."},
      {"toh 255\r", "toh 255 = 0000:00FF"},
      {"tod ffffffff\r", "tod ffffffff = -1"},
      {"whr 104\r", "whr 104 = start + 0004"},
      {"adr gain+10\r", "adr gain+10 = 0210"},
  };
  for (const auto& c : cases) {
    // Typed only after the prompt that follows the last answer, as a user would.
    size_t before = s.prompts();
    s.vok->type(c.line);
    EXPECT_TRUE(s.vok->wait_for_text(c.shown)) << c.line << "\n" << s.vok->screen_text();
    EXPECT_TRUE(s.wait_for_prompt_after(before));
  }
  std::string line_ends;
  for (size_t i = 0; i < std::size(cases); ++i) line_ends += "\r\n";
  // The result is not tested: if bytes are missing, the comparison below fails and shows what
  // came.
  s.vok->wait_until([&] { return s.vok->evm_received().size() >= line_ends.size(); });
  EXPECT_EQ(s.vok->evm_received(), line_ends) << "nothing but the dispatcher's line ends";
}

TEST(FloatEndToEnd, FdatReadsTheValueBackThatDftoStored) {
  FloatSession s;
  ASSERT_TRUE(s.ready());
  s.vok->type("dfto -2.5 gain\r");
  ASSERT_TRUE(s.vok->wait_for_text("IEEE Hex value = c0200000."));
  // The four bytes of c0200000 go out one a line, the point after the last ends the dialogue, and
  // the final CR LF is the dispatcher's.
  ASSERT_TRUE(s.vok->wait_for_evm("mm 0200\r\nc0\r\n20\r\n00\r\n00.\r\n\r\n"));
  EXPECT_EQ(s.monitor.memory[0x200], 0xC0);
  EXPECT_EQ(s.monitor.memory[0x201], 0x20);
  s.vok->clear_evm_received();  // the dialogue's last line end has come
  s.vok->type("fdat gain\r");
  ASSERT_TRUE(s.vok->wait_for_text("Decimal value of  IEEE hex (c0200000) = -2.500000."));
  const std::string read = "md 0200\r\n\r\n";
  s.vok->wait_until([&] { return s.vok->evm_received().size() >= read.size(); });
  EXPECT_EQ(s.vok->evm_received(), read);
  EXPECT_EQ(s.vok->screen_text().find("0200 C0 20"), std::string::npos) << "the dump is not shown";
}

TEST(FloatEndToEnd, AnEvmThatStopsAnsweringIsLeftAndTheProgramGoesOn) {
  FloatSession s;
  ASSERT_TRUE(s.ready());
  s.monitor.answers_left = 2;  // the mm line and the first byte line
  int64_t started = steady_ms();
  s.vok->type("dffto 1.5 start\r");
  ASSERT_TRUE(s.vok->wait_for_text("No answer from the EVM.  -- Strike any key.", 6000));
  // Timed from before the typing, so the answered lines only add to the 3 s of silence; 100 ms are
  // allowed off it.
  EXPECT_GE(steady_ms() - started, 2900);
  // 1.5 is 7f c0 00 00 00 here: 7f gets the second answer, c0 gets none, and the three zero bytes
  // are never sent.
  EXPECT_EQ(s.vok->evm_received(), "mm 0100\r\n7f\r\nc0\r\n") << "nothing after the silence";
  // Before the key is struck, or the monitor would give no prompt to wait for.
  s.monitor.answers_left = -1;
  size_t before = s.prompts();
  s.vok->type(" ");
  ASSERT_TRUE(s.wait_for_prompt_after(before));
  s.vok->type("toh 1\r");
  EXPECT_TRUE(s.vok->wait_for_text("toh 1 = 0000:0001"));
}

TEST(FloatEndToEnd, EscLeavesTheWaitAtOnce) {
  FloatSession s;
  ASSERT_TRUE(s.ready());
  s.monitor.answers_left = 0;
  int64_t started = steady_ms();
  s.vok->type("ffdat start\r");
  // ESC must fall within the wait for the answer, so md has to be out first.
  ASSERT_TRUE(s.vok->wait_for_evm("md 0100\r\n"));
  s.vok->type("\x1b");
  ASSERT_TRUE(s.vok->wait_for_text("No answer from the EVM.  -- Strike any key."));
  // A time-out shows the same message; only an end well before 3 s proves that ESC was the cause.
  EXPECT_LT(steady_ms() - started, 2500);
  s.monitor.answers_left = -1;
  size_t before = s.prompts();
  s.vok->type(" ");
  ASSERT_TRUE(s.wait_for_prompt_after(before));
  s.vok->type("df 1.5\r");
  EXPECT_TRUE(s.vok->wait_for_text("IEEE Hex value = 3fc00000."));
}

}  // namespace
