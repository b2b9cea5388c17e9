#include "symbolic/memory_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/keys.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/evm_reply.h"
#include "symbolic/line_editor.h"
#include "symbolic/memory_reader.h"
#include "symbolic/memory_test_link.h"

namespace {

struct MemoryCommandsTest : MemoryLinkTest {};

struct SendCase {
  std::string rest;
  std::string printed;
  std::string sent;
  int status;
  const char* why;
};

void expect_sends(MemoryCommandsTest& test, CommandHandler handler, const char* word,
                  const std::vector<SendCase>& cases) {
  for (const SendCase& c : cases) {
    test.fakes.device()->sent().clear();
    test.fakes.keys.type(" ");  // for a message box
    EXPECT_EQ(test.run(handler, word, c.rest), c.printed) << word << " " << c.rest << ": " << c.why;
    EXPECT_EQ(test.evm(), c.sent) << word << " " << c.rest << ": " << c.why;
    EXPECT_EQ(test.status, c.status) << word << " " << c.rest;
    while (test.fakes.keys.left() > 0) test.fakes.keys.take_key();
  }
}

const std::string kNoArguments = "\n Expected three arguments.";
const std::string kNoOffset = "\n Expected an offset.";
const std::string kBlanks = "        ";

TEST_F(MemoryCommandsTest, BlockFill) {
  std::string long_word(64, 'a');
  std::string longest_data(63, 'f');
  expect_sends(
      *this, command_bf, "bf",
      {
          {"100 200", kNoArguments, "", 0, "no fill data"},
          {"100", kNoArguments, "", 0, "one argument"},
          {"", kNoArguments, "", 0, "none"},
          {"x+", kNoArguments, "", 0, "a sign with nothing after it"},
          {"x+1 y+2", kNoArguments, "", 0, "the fill data is missing"},
          {"x+1 y+", kNoArguments, "", 0, ""},
          {"x + 10 y - 2 ff", kBlanks, "bf 0110 01FE ff", 1, "blanks around the signs go"},
          {"100 200 ff", kBlanks, "bf 0100 0200 ff", 1, "plain numbers keep their digits"},
          {"x y 0", kBlanks, "bf 0100 0200 0", 1, "symbols"},
          {"x +-10 y ff", kBlanks, "bf 0110 0200 ff", 1, "only the first sign counts"},
          {"100 200 ff 55", kBlanks, "bf 0100 0200 ff", 1, "what follows the data is ignored"},
          {"100 200 fg", boxed("Fill data is not all hex."), "", 0, "checked after resolving"},
          {"100 200 FF", boxed("Fill data is not all hex."), "", 0,
           "upper case is not lower-case hex"},
          {"nosuch 200 ff", boxed("Symbol (nosuch) not in symbol table."), "", 0, ""},
          {"100 x+g ff", boxed("Offset field (g) is not hex."), "", 0, "the second argument"},
          {"100 200 " + longest_data, kBlanks, "bf 0100 0200 " + longest_data, 1,
           "63 characters of data fit"},
          {"100 200 " + long_word, kNoArguments, "", 0, "64 characters of data are refused"},
          {long_word + " 200 ff", kNoArguments, "", 0, "so is an argument of 64 characters"},
          {"x+" + std::string(62, '0') + " 200 ff", kNoArguments, "", 0,
           "symbol, sign and offset together over 63"},
          {"x+" + std::string(60, '0') + "1 200 ff", kBlanks, "bf 0101 0200 ff", 1,
           "exactly 63 together"},
      });
}

TEST_F(MemoryCommandsTest, MemoryDisplay) {
  std::string long_word(64, 'a');
  expect_sends(
      *this, command_md, "md",
      {
          {"x +", kNoOffset, "", 0, "a sign with nothing after it"},
          {"x + 10", kBlanks, "md 0110", 1, "the blanks go: x+10"},
          {"x", kBlanks, "md 0100", 1, ""},
          {"100 200 300", kBlanks, "md 0100 0200", 1, "a third address is ignored"},
          {"x y+4", kBlanks, "md 0100 0204", 1, ""},
          {"x 200 +5", kBlanks, "md 0100 0205", 1, "the second argument with an offset"},
          {"x 200 +", kNoOffset, "", 0, "the second argument's sign with nothing after it"},
          {"100 ", kBlanks, "md 0100", 1, "an empty second argument is none"},
          {"100 y-", kNoOffset, "", 0, "the second argument's sign"},
          {"", boxed("Input was an empty string."), "", 0, "md alone"},
          {"nosuch", boxed("Symbol (nosuch) not in symbol table."), "", 0, ""},
          {"100 nosuch", boxed("Symbol (nosuch) not in symbol table."), "", 0,
           "nothing is sent when the second fails"},
          {long_word, kNoOffset, "", 0, "an argument over 63 characters"},
      });
}

TEST_F(MemoryCommandsTest, TheDispatcherEndsTheLines) {
  std::strcpy(command_line, "BF X + 10 Y - 2 FF");
  dispatch_command_line();
  EXPECT_EQ(evm(), "bf 0110 01FE ff\r\n");
  fakes.device()->sent().clear();
  std::strcpy(command_line, "md x 200");
  dispatch_command_line();
  EXPECT_EQ(evm(), "md 0100 0200\r\n");
}

struct ReadCase {
  CommandHandler handler;
  const char* word;
  std::string rest;
  std::string sent;
  std::string printed;  // after the eight blanks
  const char* why;
};

TEST_F(MemoryCommandsTest, ReadsValuesFromMemory) {
  const ReadCase cases[] = {
      {command_fdat, "fdat", "x", "md 0100\r\n",
       "\nDecimal value of  IEEE hex (3fc00000) = 1.500000.", ""},
      {command_ffdat, "ffdat", "x", "md 0100\r\n",
       "\nDecimal value of FUNCTION hex (3fc00000 81) = 0.000000.",
       "the same bytes as a FUNCTION form"},
      {command_ffdat, "ffdat", "y", "md 0200\r\n",
       "\nDecimal value of FUNCTION hex (7fc00000 ff) = -1.500000.", ""},
      {command_fdat, "fdat", "y - 100", "md 0100\r\n",
       "\nDecimal value of  IEEE hex (3fc00000) = 1.500000.", "an offset, blanks removed"},
      {command_fdat, "fdat", "x 1ff", "md 0100 01ff\r\n",
       "\nDecimal value of  IEEE hex (3fc00000) = 1.500000.",
       "a dump longer than the reply buffer is read to its prompt"},
  };
  for (const ReadCase& c : cases) {
    fakes.device()->sent().clear();
    EXPECT_EQ(run(c.handler, c.word, c.rest), kBlanks + c.printed) << c.word << " " << c.rest;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(evm(), c.sent) << c.word << " " << c.rest << ": " << c.why;
    EXPECT_TRUE(link_poll_char(evm_port) & SerialKit::kNothingReceived) << "read to the prompt";
  }
}

TEST_F(MemoryCommandsTest, ArgumentErrorsSendNothingAndReadNothing) {
  const ReadCase cases[] = {
      {command_fdat, "fdat", "x +", "", kNoOffset, ""},
      {command_ffdat, "ffdat", "x 200-", "", kNoOffset, ""},
      {command_fdat, "fdat", std::string(64, 'a'), "", kNoOffset, "over 63 characters"},
      {command_fdat, "fdat", "", "", boxed("Input was an empty string."), ""},
      {command_ffdat, "ffdat", "nosuch", "", boxed("Symbol (nosuch) not in symbol table."), ""},
  };
  for (const ReadCase& c : cases) {
    fakes.device()->sent().clear();
    fakes.keys.type(" ");
    EXPECT_EQ(run(c.handler, c.word, c.rest), c.printed) << c.word << " " << c.rest;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(evm(), "") << c.word << " " << c.rest;
  }
}

struct ReplyCase {
  std::string reply;  // the monitor's whole answer to md, echo included
  std::string fdat;   // what fdat prints after the eight blanks
  std::string ffdat;  // what ffdat prints after the eight blanks
  int status;
  const char* why;
};

TEST_F(MemoryCommandsTest, TakesTheBytesOnlyFromAReplyOfTheExpectedShape) {
  std::string long_line(600, 'x');
  const ReplyCase cases[] = {
      {"md 0100\r\n0100 3F C0 00 00 81 00\r\n>",
       "\nDecimal value of  IEEE hex (3fc00000) = 1.500000.",
       "\nDecimal value of FUNCTION hex (3fc00000 81) = 0.000000.", 1, "the usual dump"},
      {"md 0100\r\n0100  \t 3f c0 00 00 ff\r\n>",
       "\nDecimal value of  IEEE hex (3fc00000) = 1.500000.",
       "\nDecimal value of FUNCTION hex (3fc00000 ff) = -0.000000.", 1,
       "blanks and tabs before the bytes; lower-case digits"},
      {"md 0100\r\n0100 3F-C0-00-00-FF\r\n>", "\nDecimal value of  IEEE hex (3fc00000) = 1.500000.",
       "\nDecimal value of FUNCTION hex (3fc00000 ff) = -0.000000.", 1,
       "the separators are not looked at"},
      {"md 0100\r\n0100 3F C0 0G 00 81\r\n>", "", "", 1,
       "a byte that is not hexadecimal: the conversion prints nothing"},
      {"md 0100\r\nILLEGAL ADDRESS\r\n>", "", "", 0, "too short after the blank"},
      {"md 0100\r\nILLEGAL ADDRESS 00 00 00\r\n>", "", "", 1,
       "of the right length but no bytes: nothing printed"},
      {"md 0100>", "", "", 0, "no line feed"},
      {"md 0100\r\n0100>", "", "", 0, "no blank on the second line"},
      {"md 0100\r\n0100 3F C0 00 0>", "", "", 0, "the reply ends inside the bytes"},
      {long_line + "\n0100 3F C0 00 00 81\r\n>", "", "", 0,
       "the line feed comes after what the buffer holds"},
      {"md 0100\r\n" + long_line + " 3F C0 00 00 81\r\n>", "", "", 0,
       "the blank comes after what the buffer holds"},
  };
  for (const ReplyCase& c : cases) {
    monitor.md_reply = c.reply;
    EXPECT_EQ(run(command_fdat, "fdat", "x"), kBlanks + c.fdat) << c.why;
    EXPECT_EQ(status, c.status) << c.why;
    EXPECT_EQ(run(command_ffdat, "ffdat", "x"), kBlanks + c.ffdat) << c.why;
    EXPECT_EQ(status, c.status) << c.why;
  }
}

TEST_F(MemoryCommandsTest, ParsesTheStoredReplyAlone) {
  MemoryBytes bytes;
  ASSERT_TRUE(parse_memory_dump("md 100\r\n0100 3F C0 00 00 81 00\r\n$", &bytes));
  EXPECT_STREQ(bytes.text[0], "3F");
  EXPECT_STREQ(bytes.text[4], "81");
  ASSERT_TRUE(parse_memory_dump("\n0 11 22 33 44 55", &bytes)) << "just long enough";
  EXPECT_STREQ(bytes.text[4], "55");
  EXPECT_FALSE(parse_memory_dump("\n0 11 22 33 44 5", &bytes)) << "one character short";
  EXPECT_FALSE(parse_memory_dump("", &bytes));
}

TEST_F(MemoryCommandsTest, AnEvmThatNeverAnswersIsLeftAfterThreeSeconds) {
  KeyAfterText key(fakes.console, "No answer from the EVM.");
  seams().keys = &key;
  monitor.answers_left = 0;
  int64_t started = fakes.clock.now_ms();
  EXPECT_EQ(run(command_fdat, "fdat", "x"), kBlanks + boxed("No answer from the EVM."));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(evm(), "md 0100\r\n");
  // The line was quiet before the command went; then three seconds of silence.
  int64_t waited = fakes.clock.now_ms() - started - kEarlierOutputQuietMs;
  EXPECT_GE(waited, 3000);
  EXPECT_LT(waited, 3100);
  EXPECT_FALSE(termination_requested());

  // The program goes on: the next command finds the EVM answering again.
  monitor.answers_left = -1;
  fakes.device()->sent().clear();
  EXPECT_EQ(run(command_ffdat, "ffdat", "y"),
            kBlanks + "\nDecimal value of FUNCTION hex (7fc00000 ff) = -1.500000.");
}

// A batch run that knows the board has answered everything lets the read go at once;
// the knowledge is used once, and a byte waiting on the line cancels it.
TEST_F(MemoryCommandsTest, AnAnsweredBoardNeedsNoQuietLineBeforeTheRead) {
  struct Case {
    int16_t answered;
    const char* waiting;  // bytes on the line when the command runs
    int64_t quiet_wait;   // the wait for a quiet line before the command went
  };
  const Case cases[] = {
      {1, "", 0}, {0, "", kEarlierOutputQuietMs}, {1, ">", kEarlierOutputQuietMs}};
  for (const Case& c : cases) {
    board_answered = c.answered;
    fakes.device()->sent().clear();
    fakes.device()->deliver(c.waiting);
    const int64_t started = fakes.clock.now_ms();
    run(command_fdat, "fdat", "x");
    // The scripted monitor answers at once: the time taken is the wait for quiet.
    const int64_t took = fakes.clock.now_ms() - started;
    EXPECT_GE(took, c.quiet_wait) << c.answered << " '" << c.waiting << "'";
    EXPECT_LT(took, c.quiet_wait + kEarlierOutputQuietMs / 2)
        << c.answered << " '" << c.waiting << "'";
    EXPECT_TRUE(evm_has("md 0100\r\n"));
    EXPECT_EQ(board_answered, 0) << "used once";
  }
}

TEST_F(MemoryCommandsTest, AReplyThatStopsBeforeThePromptTimesOut) {
  KeyAfterText key(fakes.console, "No answer from the EVM.");
  seams().keys = &key;
  monitor.md_reply = "md 0100\r\n0100 3F C0";  // and then nothing
  int64_t started = fakes.clock.now_ms();
  EXPECT_EQ(run(command_fdat, "fdat", "x"), kBlanks + boxed("No answer from the EVM."));
  EXPECT_EQ(status, 0);
  EXPECT_GE(fakes.clock.now_ms() - started, 3000);
}

TEST_F(MemoryCommandsTest, EscLeavesTheWaitAtOnce) {
  monitor.answers_left = 0;
  KeysWhen keys([&] { return evm_has("md 0100\r\n"); }, {ESC, ' '});
  seams().keys = &keys;
  int64_t sent_by = fakes.clock.now_ms() + kEarlierOutputQuietMs;
  EXPECT_EQ(run(command_fdat, "fdat", "x"), kBlanks + boxed("No answer from the EVM."));
  EXPECT_EQ(status, 0);
  EXPECT_LT(fakes.clock.now_ms() - sent_by, 100);
  EXPECT_EQ(keys.left(), 0u);
}

TEST_F(MemoryCommandsTest, EscBeforeTheCommandLeavesWithoutSendingIt) {
  // The EVM is still sending an earlier dump when ESC is struck: fdat is abandoned.
  fakes.device()->deliver(std::string(2000, 'a'));
  KeysWhen keys([&] { return fakes.console.text().size() >= 1000; }, {ESC});
  seams().keys = &keys;
  std::string shown = run(command_fdat, "fdat", "x");
  EXPECT_EQ(shown.find_first_not_of('a'), std::string::npos) << "only the dump is shown";
  EXPECT_GE(shown.size(), 1000u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(evm(), "");
  EXPECT_EQ(keys.left(), 0u);
}

TEST_F(MemoryCommandsTest, BShowsTheFileInTheViewer) {
  EXPECT_EQ(run(command_b, "b", ""), "  ");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(fakes.runner.calls.empty()) << "nothing else happens without a name";
  EXPECT_EQ(evm(), "");

  run(command_b, "b", "notes.txt  ");
  EXPECT_EQ(status, 1);
  ASSERT_EQ(fakes.runner.calls.size(), 1u);
  EXPECT_EQ(fakes.runner.calls[0].arguments, std::vector<std::string>{"notes.txt"})
      << "the line's trailing blanks are not part of the name";
  EXPECT_FALSE(fakes.runner.calls[0].link_was_open);
}

}  // namespace
