#include "symbolic/float_memory_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/keys.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/evm_reply.h"
#include "symbolic/line_editor.h"
#include "symbolic/memory_test_link.h"

namespace {

struct FloatMemoryCommandsTest : MemoryLinkTest {};

const std::string kBlanks = "        ";

struct StoreCase {
  CommandHandler handler;
  const char* word;
  std::string rest;
  std::string printed;
  // What the EVM received, "[>]" where it answered with its prompt. The "." ends the
  // memory modify at once; the CR after it is an empty command line, with a prompt of
  // its own that the symbolic loop shows later.
  std::string exchange;
  std::vector<uint8_t> stored;  // at the address, afterwards
  uint16_t address;
  const char* why;
};

TEST_F(FloatMemoryCommandsTest, StoresEachByteOnItsOwnLineAfterEachPrompt) {
  const StoreCase cases[] = {
      {command_dfto,
       "dfto",
       "1.5 x",
       "\nIEEE Hex value = 3fc00000." + kBlanks,
       "mm 0100\r[>]\n3f\r[>]\nc0\r[>]\n00\r[>]\n00.[>]\r[>]\n",
       {0x3F, 0xC0, 0x00, 0x00},
       0x100,
       ""},
      {command_dfto,
       "dfto",
       "-2.5 x",
       "\nIEEE Hex value = c0200000." + kBlanks,
       "mm 0100\r[>]\nc0\r[>]\n20\r[>]\n00\r[>]\n00.[>]\r[>]\n",
       {0xC0, 0x20, 0x00, 0x00},
       0x100,
       "a leading minus stays with the number"},
      {command_dfto,
       "dfto",
       "0 x",
       "\nIEEE Hex value = 00000000." + kBlanks,
       "mm 0100\r[>]\n00\r[>]\n00\r[>]\n00\r[>]\n00.[>]\r[>]\n",
       {0, 0, 0, 0},
       0x100,
       "zero"},
      {command_dfto,
       "dfto",
       "1e-30 x",
       "\nIEEE Hex value = da2425f." + kBlanks,
       "mm 0100\r[>]\n0d\r[>]\na2\r[>]\n42\r[>]\n5f.[>]\r[>]\n",
       {0x0D, 0xA2, 0x42, 0x5F},
       0x100,
       "shown without its leading zero, stored with it"},
      {command_dfto,
       "dfto",
       "1.5 x+4",
       "\nIEEE Hex value = 3fc00000." + kBlanks,
       "mm 0104\r[>]\n3f\r[>]\nc0\r[>]\n00\r[>]\n00.[>]\r[>]\n",
       {0x3F, 0xC0, 0x00, 0x00},
       0x104,
       "an offset"},
      {command_dfto,
       "dfto",
       "1.5   y - 2",
       "\nIEEE Hex value = 3fc00000." + kBlanks,
       "mm 01FE\r[>]\n3f\r[>]\nc0\r[>]\n00\r[>]\n00.[>]\r[>]\n",
       {0x3F, 0xC0, 0x00, 0x00},
       0x1FE,
       "blanks before and inside the address"},
      {command_dffto,
       "dffto",
       "1.5 x",
       "\nFunction Hex value = 7fc00000 00." + kBlanks,
       "mm 0100\r[>]\n7f\r[>]\nc0\r[>]\n00\r[>]\n00\r[>]\n00.[>]\r[>]\n",
       {0x7F, 0xC0, 0x00, 0x00, 0x00},
       0x100,
       ""},
      {command_dffto,
       "dffto",
       "-2.5 x",
       "\nFunction Hex value = 80a00000 ff." + kBlanks,
       "mm 0100\r[>]\n80\r[>]\na0\r[>]\n00\r[>]\n00\r[>]\nff.[>]\r[>]\n",
       {0x80, 0xA0, 0x00, 0x00, 0xFF},
       0x100,
       "the sign byte last"},
      {command_dffto,
       "dffto",
       "0 x",
       "\nFunction Hex value = 00000000 00." + kBlanks,
       "mm 0100\r[>]\n00\r[>]\n00\r[>]\n00\r[>]\n00\r[>]\n00.[>]\r[>]\n",
       {0, 0, 0, 0, 0},
       0x100,
       "zero is five zero bytes"},
      {command_dffto,
       "dffto",
       "-0 x",
       "\nFunction Hex value = 00000000 00." + kBlanks,
       "mm 0100\r[>]\n00\r[>]\n00\r[>]\n00\r[>]\n00\r[>]\n00.[>]\r[>]\n",
       {0, 0, 0, 0, 0},
       0x100,
       "and never negative"},
  };
  for (const StoreCase& c : cases) {
    for (int i = 0; i < 6; ++i) monitor.memory[c.address + i] = 0x55;
    forget_opening();
    EXPECT_EQ(run(c.handler, c.word, c.rest), c.printed) << c.word << " " << c.rest;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(monitor.transcript, c.exchange) << c.word << " " << c.rest << ": " << c.why;
    for (size_t i = 0; i < c.stored.size(); ++i)
      EXPECT_EQ(monitor.memory[c.address + i], c.stored[i]) << c.word << " " << c.rest << " " << i;
    EXPECT_EQ(monitor.memory[c.address + c.stored.size()], 0x55) << "nothing after the value";
  }
}

TEST_F(FloatMemoryCommandsTest, TheWholeLineThroughTheDispatcher) {
  std::strcpy(command_line, "DFTO 1.5 X");
  dispatch_command_line();
  EXPECT_EQ(evm(), "mm 0100\r\n3f\r\nc0\r\n00\r\n00.\r\n\r\n") << "the dispatcher's CR LF last";
}

struct RefusedCase {
  CommandHandler handler;
  const char* word;
  std::string rest;
  std::string printed;
  const char* why;
};

TEST_F(FloatMemoryCommandsTest, SendsNothingUnlessValueAndAddressAreGood) {
  const RefusedCase cases[] = {
      {command_dfto, "dfto", "", "", "an empty line"},
      {command_dffto, "dffto", "", "", ""},
      {command_dfto, "dfto", "1.5",
       "\nIEEE Hex value = 3fc00000." + boxed("Input was an empty string."),
       "no address: the value line comes first"},
      {command_dffto, "dffto", "1.5 nosuch",
       "\nFunction Hex value = 7fc00000 00." + boxed("Symbol (nosuch) not in symbol table."), ""},
      {command_dfto, "dfto", "1.5 x+",
       "\nIEEE Hex value = 3fc00000." + boxed("Expected an offset field after (x) and (+)."), ""},
      {command_dfto, "dfto", "abc x", "\nValue (abc) is not a number.", "before the address"},
      {command_dfto, "dfto", "- 5 x", "\nValue (-) is not a number.", "the word ends at a blank"},
      {command_dffto, "dffto", "--1 x", "\nValue (--1) is not a number.", ""},
      {command_dfto, "dfto", "inf x", "\nValue (inf) is not a number.", ""},
      {command_dffto, "dffto", "nan x", "\nValue (nan) is not a number.", ""},
      {command_dfto, "dfto", "1e-40 x", "\nValue (1e-40) is out of range.", ""},
      {command_dfto, "dfto", "1e39 nosuch", "\nValue (1e39) is out of range.",
       "the address is not looked at then"},
      {command_dffto, "dffto", "7e38 x", "\nValue (7e38) is out of range.", ""},
  };
  for (const RefusedCase& c : cases) {
    fakes.device()->sent().clear();
    fakes.keys.type(" ");
    EXPECT_EQ(run(c.handler, c.word, c.rest), c.printed)
        << c.word << " " << c.rest << ": " << c.why;
    EXPECT_EQ(status, 0) << c.word << " " << c.rest;
    EXPECT_EQ(evm(), "") << c.word << " " << c.rest;
    while (fakes.keys.left() > 0) fakes.keys.take_key();
  }
}

struct QuietCase {
  CommandHandler handler;
  const char* word;
  std::string printed;
  std::vector<std::string> lines;
};

// The monitor answers `answered` lines and then goes quiet: the program has sent just
// one line more, gives up three seconds after it, and what was stored stays stored.
TEST_F(FloatMemoryCommandsTest, AQuietEvmEndsTheExchangeWhereItStopped) {
  const QuietCase cases[] = {
      {command_dfto,
       "dfto",
       "\nIEEE Hex value = 3fc00000.",
       {"mm 0100\r\n", "3f\r\n", "c0\r\n", "00\r\n", "00.\r\n"}},
      {command_dffto,
       "dffto",
       "\nFunction Hex value = 7fc00000 00.",
       {"mm 0100\r\n", "7f\r\n", "c0\r\n", "00\r\n", "00\r\n", "00.\r\n"}},
  };
  for (const QuietCase& c : cases) {
    for (size_t answered = 0; answered < c.lines.size(); ++answered) {
      KeyAfterText key(fakes.console, "No answer from the EVM.");
      seams().keys = &key;
      fakes.device()->sent().clear();
      for (int i = 0; i < 5; ++i) monitor.memory[0x100 + i] = 0x55;
      monitor.answers_left = static_cast<int>(answered);
      EXPECT_EQ(run(c.handler, c.word, "1.5 x"),
                c.printed + kBlanks + boxed("No answer from the EVM."))
          << c.word << " " << answered;
      EXPECT_EQ(status, 0);
      std::string expected;
      for (size_t i = 0; i <= answered; ++i) expected += c.lines[i];
      EXPECT_EQ(evm(), expected) << c.word << ": " << answered << " lines answered";
      int64_t waited = fakes.clock.now_ms() - monitor.last_byte_ms;
      EXPECT_GE(waited, 3000) << "three seconds after the last line";
      EXPECT_LT(waited, 3100);
      if (answered >= 2) {
        EXPECT_NE(monitor.memory[0x100], 0x55) << "stored before the silence";
      }
      seams().keys = &fakes.keys;
      // The monitor is left in memory modify; a "." brings it back for the next case.
      monitor.answers_left = -1;
      link_send_char(evm_port, '.');
      link_send_char(evm_port, CR);
      forget_opening();
    }
  }
}

TEST_F(FloatMemoryCommandsTest, EscLeavesTheExchangeAtOnce) {
  monitor.answers_left = 0;
  KeysWhen keys([&] { return evm_has("mm 0100\r\n"); }, {ESC, ' '});
  seams().keys = &keys;
  int64_t sent_by = fakes.clock.now_ms() + kEarlierOutputQuietMs;
  EXPECT_EQ(run(command_dfto, "dfto", "1.5 x"),
            "\nIEEE Hex value = 3fc00000." + kBlanks + boxed("No answer from the EVM."));
  EXPECT_EQ(status, 0);
  EXPECT_LT(fakes.clock.now_ms() - sent_by, 100);
  EXPECT_EQ(evm(), "mm 0100\r\n");
  EXPECT_EQ(keys.left(), 0u);
}

}  // namespace
