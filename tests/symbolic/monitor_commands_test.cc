#include <gtest/gtest.h>

#include <string>

#include "support/fake_seams.h"
#include "symbolic/symbolic_run.h"
#include "symbolic/test_symbols.h"

namespace {

// What message_box leaves on the console after one key (a blank here).
std::string message(const std::string& text) {
  std::string shown = text + "  -- Strike any key.";
  return "\n" + shown + " " + "\n" + std::string(shown.size(), ' ');
}

const std::string kBlanks8 = "        ";
const std::string kRefusal =
    "\nDue to Motorola EVM differences, this command is not implemented"
    "\nin symbolic mode.  Use native mode.";

struct LineCase {
  std::string keys;    // typed in symbolic mode (then CNTL_X)
  std::string evm;     // every byte the EVM receives after the loop's opening CR LF
  std::string screen;  // everything shown after the help screen
  const char* why;
};

// One run of symbolic mode with a fresh EVM line and the same few symbols.
SymbolicRun run_line(const std::string& keys) {
  FakeSeams fakes;
  TestSymbols symbols{{{"start", "0100"}, {"data", "80"}, {"big", "12345"}}};
  return run_symbolic(fakes, keys);
}

TEST(MonitorCommandsTest, EachLineSendsExactlyTheseBytes) {
  const LineCase cases[] = {
      {"asm start+10\r.", "asm 0110\r\n.\r\n", "asm start+10" + kBlanks8,
       "resolved address, the user's '.' ends the dialogue, then the dispatcher's CR LF"},
      {"g start\r", "g 0100\r\n\r\n", "g start" + kBlanks8, "a bare symbol"},
      {"G START\r", "g 0100\r\n\r\n", "G START" + kBlanks8, "echoed as typed, sent lower-cased"},
      {"g 200\r", "g 0200\r\n\r\n", "g 200" + kBlanks8, "a number is padded"},
      {"g+10\r", "g 0010\r\n\r\n", "g+10" + kBlanks8, "a sign right after the word"},
      {"g - 10\r", "g FFF0\r\n\r\n", "g - 10" + kBlanks8, "an empty base counts as 0"},
      {"g start*,:=?\r", "g 0100\r\n\r\n", "g start" + kBlanks8,
       "characters the editor refuses never reach the line"},
      {"mm data\r.", "mm 0080\r\n.\r\n", "mm data" + kBlanks8, "memory modify"},
      {"help xyz\r", "help\r\n", "help xyz" + kBlanks8, "help sends the word alone, no line end"},
      {"rd 1234\r", "rd\r\n\r\n", "rd 1234" + kBlanks8, "rd ignores its arguments"},
      {"rm\r.", "rm\r\n.\r\n", "rm" + kBlanks8, "register modify runs the dialogue"},
      {"p\r", "p\r\n", "p" + kBlanks8, "p alone"},
      {"p 10 20\r", "p 10\r\n", "p 10 20" + kBlanks8, "only the first word of the count"},
      {"t start\r", "t start\r\n", "t start" + kBlanks8, "t's count is not looked up"},
      {"t\r", "t\r\n", "t" + kBlanks8, "t alone"},
      {"g\r ", "\r\n", "g" + message("Input was an empty string."),
       "no address: the message, nothing of the handler's own is sent"},
      {"asm x+\r ", "\r\n", "asm x+" + message("Expected an offset field after (x) and (+)."),
       "the whole rest goes to the resolver"},
      {"g xyz\r ", "\r\n", "g xyz" + message("Symbol (xyz) not in symbol table."), ""},
      {"mm start+zz\r ", "\r\n", "mm start+zz" + message("Offset field (zz) is not hex."),
       "no dialogue after a rejected address"},
      {"g big+1\r ", "\r\n", "g big+1" + message("Offset field (1) is not hex."), ""},
      {"x1\r", "\r\n", "x1\nIllegal Command (x1).", "not a command"},
      {"   \r", "\r\n", "   \nIllegal Command ().", "a line of blanks"},
      {"+5\r", "\r\n", "+5\nIllegal Command ().", "a line that begins with a sign"},
      {"\r", "\r\n", "", "an empty line sends only CR LF"},
      {"g 1\rg 2\r", "g 0001\r\n\r\n g 0002\r\n\r\n", "g 1" + kBlanks8 + "g 2" + kBlanks8,
       "the line starts empty after a dispatch; the board (which never stops the first "
       "program) gets the abort, a blank, before the second line"},
  };
  for (const LineCase& c : cases) {
    SymbolicRun run = run_line(c.keys);
    EXPECT_TRUE(run.opened_cleanly) << c.why;
    EXPECT_FALSE(run.ran_out_of_keys) << c.why;
    EXPECT_EQ(run.evm, c.evm) << c.why;
    EXPECT_EQ(run.screen, c.screen) << c.why;
  }
}

TEST(MonitorCommandsTest, RefusedCommandsPrintTheNoticeAndSendNothing) {
  for (const char* word : {"bulk", "chck", "copy", "prog", "speed", "tm", "verf"}) {
    SymbolicRun run = run_line(std::string(word) + " 100 200\r");
    EXPECT_EQ(run.evm, "\r\n") << word;
    EXPECT_FALSE(run.ran_out_of_keys) << word;
    EXPECT_EQ(run.screen, std::string(word) + " 100 200" + kRefusal) << word;
  }
}

TEST(MonitorCommandsTest, EveryPromptFromTheEvmShowsAsDollar) {
  FakeSeams fakes;
  TestSymbols symbols{{{"start", "0100"}}};
  bool answered = false;
  fakes.responder = [&](FakeSerialDevice& device, uint8_t) {
    if (answered) return;
    answered = true;
    device.deliver("\r\n>a>b>>c\r\n>\x18");
  };
  SymbolicRun run = run_symbolic(fakes, "", false);
  EXPECT_EQ(run.screen, "\r\n$a$b$$c\r\n$\x18");
}

}  // namespace
