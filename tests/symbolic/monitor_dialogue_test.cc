#include "symbolic/monitor_dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/unattended.h"
#include "platform/break_signal.h"
#include "support/fake_seams.h"
#include "symbolic/symbolic_run.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

const std::string kBellShown = "\a";

struct DialogueCase {
  std::string from_evm;  // waiting on the line when the dialogue starts
  std::string keys;      // typed (each taken in the pass after the received byte)
  std::string sent;      // what the EVM receives
  std::string screen;    // what the dialogue shows
  size_t keys_left;      // keys still waiting when it returned
  const char* why;
};

struct DialogueRun {
  std::string sent, screen;
  size_t keys_left;
};

DialogueRun run_dialogue(const std::string& from_evm, const std::string& keys) {
  FakeSeams fakes;
  link_open();
  evm_port->flush_transmit();  // the CR of the opening
  fakes.device()->sent().clear();
  fakes.device()->deliver(from_evm);
  fakes.keys.type(keys);
  monitor_dialogue();
  return {evm_received(fakes), fakes.console.text(), fakes.keys.left()};
}

void expect_dialogue(const DialogueCase& c) {
  DialogueRun run = run_dialogue(c.from_evm, c.keys);
  EXPECT_EQ(run.sent, c.sent) << c.why;
  EXPECT_EQ(run.screen, c.screen) << c.why;
  EXPECT_EQ(run.keys_left, c.keys_left) << c.why;
}

TEST(MonitorDialogueTest, EndsOnDotsAndIllegalReplies) {
  const DialogueCase cases[] = {
      {"", "12\r.x", "12\r.", "", 1, "a typed '.' ends it after being sent"},
      {"0100 3F >.", "", "", "0100 3F $.", 0, "a '.' from the EVM ends it"},
      {"ILLEGAL OPERAND\r\n>", "", "", "ILLEGAL OPERAND\r\n$", 0,
       "an ILLEGAL reply ends it at the prompt, shown as $"},
      {"Illegal operand\r\n>", "", "", "Illegal operand\r\n$", 0, "mixed case"},
      {"illegal\r\n>rest", "", "", "illegal\r\n$", 0, "nothing after that prompt is taken"},
  };
  for (const DialogueCase& c : cases) expect_dialogue(c);
}

TEST(MonitorDialogueTest, IllegalSplitByAPromptDoesNotEndIt) {
  FakeSeams fakes;
  link_open();
  fakes.device()->deliver("ILL>EGAL>");
  monitor_dialogue();  // no keys: only the fake's idle limit ends it
  EXPECT_EQ(fakes.console.text(), "ILL$EGAL$");
  EXPECT_TRUE(termination_requested()) << "it was still waiting when the test's limit came";
}

TEST(MonitorDialogueTest, KeysGoToTheEvmExceptBackspaceAndCntlX) {
  const DialogueCase cases[] = {
      {"",
       "ab\x08\x7f"
       "c.",
       "abc.", kBellShown + kBellShown, 0,
       "both backspaces are refused with the bell: the monitor erases nothing in its "
       "sub-modes, and the screen shows only its echo"},
      {"",
       "1\x18"
       "2.",
       "12.", "", 0, "CNTL_X is dropped"},
      {"", std::string("\0\x48.", 3), std::string("\0\x48.", 3), "", 0,
       "an extended key goes as its two codes"},
      {"", "\x1b\r.", "\x1b\r.", "", 0, "ESC and CR are the EVM's"},
  };
  for (const DialogueCase& c : cases) expect_dialogue(c);
}

TEST(MonitorDialogueTest, LongRepliesKeepOnlyTheirLatestCharacters) {
  const std::string filler(1500, 'x');
  const DialogueCase cases[] = {
      {filler + "ILLEGAL>", "", "", filler + "ILLEGAL$", 0,
       "an ILLEGAL at the end of a long reply is still found"},
      {"ILLEGAL" + filler + ">.", "", "", "ILLEGAL" + filler + "$.", 0,
       "one that has left the 1023-character window is not (the '.' ends it)"},
      {std::string(1022, 'y') + "ILLEGAL>", "", "", std::string(1022, 'y') + "ILLEGAL$", 0,
       "a reply that just fills the window"},
  };
  for (const DialogueCase& c : cases) expect_dialogue(c);
}

TEST(MonitorDialogueTest, EndsWhenTheLinkIsGone) {
  FakeSeams fakes;
  link_open();
  fakes.device()->set_gone(true);
  fakes.keys.type("12");
  monitor_dialogue();
  EXPECT_FALSE(termination_requested()) << "it ended on the lost line, not on the time limit";
}

TEST(MonitorDialogueTest, EndsOnATerminationRequest) {
  FakeSeams fakes;
  link_open();
  request_termination();
  fakes.keys.type("12");
  monitor_dialogue();
  EXPECT_EQ(fakes.keys.left(), 2u);
}

TEST(MonitorDialogueTest, WaitsBetweenPassesInsteadOfSpinning) {
  FakeSeams fakes;
  link_open();
  int64_t before = fakes.clock.now_ms();
  monitor_dialogue();  // nothing ever comes: only the fake's idle limit ends it
  EXPECT_TRUE(termination_requested());
  EXPECT_GT(fakes.clock.now_ms() - before, 60'000) << "each idle pass waited on the clock";
}

// Keys from a script: each answer is handed out once the EVM has prompted for it, one
// key a call; then the end the script chooses.
class ScriptedKeys : public DialogueKeys {
 public:
  ScriptedKeys(std::vector<std::string> answers, int last)
      : answers_(std::move(answers)), last_(last) {}
  int next_key(bool prompt_seen) override {
    if (!pending_.empty()) {
      int key = static_cast<unsigned char>(pending_[0]);
      pending_.erase(0, 1);
      return key;
    }
    if (!prompt_seen) return kNoKeyYet;
    if (answers_.empty()) return last_;
    pending_ = answers_.front();
    answers_.erase(answers_.begin());
    return next_key(false);
  }
  int wait_ms() override { return 10; }

 private:
  std::vector<std::string> answers_;
  std::string pending_;
  int last_;
};

TEST(MonitorDialogueTest, KeysPutInTheKeyboardsPlaceGoOutAsTheEvmPromptsForThem) {
  FakeSeams fakes;
  set_console_unattended(true);
  link_open();
  evm_port->flush_transmit();
  fakes.device()->sent().clear();
  // The monitor's memory modify: each CR takes the next address's line.
  int address = 0x80;
  fakes.device()->responder = [&](FakeSerialDevice& device, uint8_t byte) {
    if (byte != '\r') return;
    char line[32];
    std::snprintf(line, sizeof line, "\r\n%04X 00 >", ++address);
    device.deliver(line);
  };
  fakes.device()->deliver("0080 00 >");
  fakes.keys.type("zz");  // the keyboard is not read meanwhile
  ScriptedKeys keys({"41\r", "42\r"}, '.');
  set_dialogue_keys(&keys);
  monitor_dialogue();
  EXPECT_EQ(evm_received(fakes), "41\r42\r.");
  EXPECT_EQ(fakes.console.text(), "0080 00 >\r\n0081 00 >\r\n0082 00 >")
      << "with nobody at the console the prompt is shown as the EVM sent it";
  EXPECT_EQ(fakes.keys.left(), 2u);
  EXPECT_FALSE(termination_requested());
}

TEST(MonitorDialogueTest, KeysPutInTheKeyboardsPlaceMayEndItAtOnce) {
  FakeSeams fakes;
  link_open();
  evm_port->flush_transmit();
  fakes.device()->sent().clear();
  fakes.device()->deliver("0100 9C        RSP >");
  ScriptedKeys keys({}, DialogueKeys::kEndDialogue);
  set_dialogue_keys(&keys);
  monitor_dialogue();
  EXPECT_EQ(evm_received(fakes), "");
  EXPECT_EQ(fakes.console.text(), "0100 9C        RSP $");
  EXPECT_FALSE(termination_requested());
}

}  // namespace
