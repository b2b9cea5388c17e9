#include "symbolic/board_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "console/console_output.h"
#include "console/keys.h"
#include "support/fake_seams.h"
#include "symbolic/monitor_dialogue.h"
#include "symbolic/symbolic_run.h"
#include "symbolic/test_symbols.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

// The demo program's symbols, as examples/t.sym gives them.
const std::vector<std::pair<std::string, std::string>> kDemoSymbols = {
    {"value", "0080"}, {"result", "0084"}, {"count", "0088"},  {"start", "0100"},  {"copy", "0103"},
    {"loop", "010f"},  {"done", "0119"},   {"double", "011c"}, {"onehalf", "0129"}};

void show(const std::string& text) {
  show_board_text(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void show_byte_by_byte(const std::string& text) {
  for (char c : text) show(std::string(1, c));
}

struct AnswerCase {
  std::string board;   // what the board sent
  std::string screen;  // what the screen gets
  const char* why;
};

TEST(BoardOutput, SymbolsGoBesideTheAddressesOfTheAnswers) {
  const AnswerCase cases[] = {
      {"g 0100\r\nBREAKPOINT\r\nPC=010F A=3F X=00 SP=00FF CC=EA\r\n>",
       "g 0100\r\nBREAKPOINT\r\nPC=010F <loop> A=3F X=00 SP=00FF CC=EA\r\n$",
       "the register line after a stop"},
      {"PC=011E A=C0 X=00 SP=00FD CC=EC\r\n", "PC=011E <double+0002> A=C0 X=00 SP=00FD CC=EC\r\n",
       "a traced instruction inside a routine"},
      {"PC=0010 A=00\r\n", "PC=0010 A=00\r\n", "below every symbol: nothing added"},
      {"md 0100\r\n0100 9C AE 04 D6\r\n0110 0B 3C\r\n>",
       "md 0100\r\n0100 <start> 9C AE 04 D6\r\n0110 <loop+0001> 0B 3C\r\n$", "md lines"},
      {"\r\n010B 26 F6     BNE $0103 >", "\r\n010B <copy+0008> 26 F6     BNE $0103 <copy> $",
       "an asm line: its address and its branch target"},
      {"\r\n010F AD 0B     BSR $011C >", "\r\n010F <loop> AD 0B     BSR $011C <double> $",
       "a subroutine call"},
      {"0120 00 80 FD  BRSET 0,$80,$0120 >",
       "0120 <double+0004> 00 80 FD  BRSET 0,$80,$0120 <double+0004> $",
       "BRSET's target is its last operand"},
      {"0130 BC 88     JMP $88 >", "0130 <onehalf+0007> BC 88     JMP $88 <count> $",
       "a jump to a direct address"},
      {"0130 FC        JMP ,X >\r\n0131 EC 10     JMP $10,X >",
       "0130 <onehalf+0007> FC        JMP ,X $\r\n0131 <onehalf+0008> EC 10     JMP $10,X $",
       "an indexed jump names no address"},
      {"0100 AE 04     LDX #$04 >", "0100 <start> AE 04     LDX #$04 $",
       "an operand that is no branch target"},
      {"0100 9C        RSP >bra $0100\r\n", "0100 <start> 9C        RSP $bra $0100\r\n",
       "what the user types after the prompt is left alone"},
      {"PC=0100 >", "PC=0100 <start> $", "rm's first prompt"},
      {"0100 9C >", "0100 <start> 9C $", "an mm line"},
      {"BR 010F 0119\r\n", "BR 010F 0119\r\n", "the breakpoint list is left alone"},
      {"1234 is not a dump\r\n", "1234 is not a dump\r\n", "four digits and a word"},
      {"12345 67\r\nPC=01000 A\r\n", "12345 67\r\nPC=01000 A\r\n", "five digits"},
      {"0100 9C\r\n", "0100 <start> 9C\r\n", "a dump line of one byte"},
      {"x0100 9C\r\n", "x0100 9C\r\n", "only at the start of a line"},
      {"010f 9c\r\n", "010f <loop> 9c\r\n", "digits in lower case"},
      {"0100 CC 01 03  JMP $0103xxxxxxxxxxxxxxx >",
       "0100 <start> CC 01 03  JMP $0103xxxxxxxxxxxxxxx $",
       "an operand longer than any address names none"},
      {"0100 CC 01 03  JMPXXXXXXXXXXXXXXXXXXX $0103 >",
       "0100 <start> CC 01 03  JMPXXXXXXXXXXXXXXXXXXX $0103 <copy> $",
       "a long instruction's operand is still looked at"},
  };
  for (const AnswerCase& c : cases) {
    for (bool byte_by_byte : {false, true}) {
      FakeSeams fakes;
      TestSymbols symbols(kDemoSymbols);
      show_symbols_in_answers(true);
      if (byte_by_byte) {
        show_byte_by_byte(c.board);
      } else {
        show(c.board);
      }
      EXPECT_EQ(fakes.console.text(), c.screen)
          << c.why << (byte_by_byte ? ", a byte at a time" : "");
    }
  }
}

// A linked two-module program as its listings give it: labels with the end of their
// module's part of the area, an equate, and a symbol of a file that says neither.
void mark(const char* name, SymbolKind kind, uint32_t area_end) {
  SymbolRecord key{};
  std::snprintf(key.name, sizeof key.name, "%s", name);
  void** slot = tree_find(symbol_table, &key);
  ASSERT_NE(slot, nullptr) << name;
  auto* record = static_cast<SymbolRecord*>(*slot);
  record->kind = kind;
  record->area_end = area_end;
  note_symbol_table_change();
}

TEST(BoardOutput, AnAddressGetsASymbolOnlyWithinItsReach) {
  FakeSeams fakes;
  TestSymbols symbols{{{"start", "0300"},
                       {"loop", "0305"},
                       {"sub", "030c"},
                       {"table", "0312"},
                       {"cnt", "0090"},
                       {"var", "0080"},
                       {"onehalf", "0120"}}};
  for (const char* label : {"start", "loop"}) mark(label, SymbolKind::kLabel, 0x030C);  // m1
  for (const char* label : {"sub", "table"}) mark(label, SymbolKind::kLabel, 0x0316);   // m2
  mark("var", SymbolKind::kLabel, 0x0081);
  mark("cnt", SymbolKind::kEquate, 0);
  show_symbols_in_answers(true);
  const AnswerCase cases[] = {
      {"PC=0300 A\r\n", "PC=0300 <start> A\r\n", "exactly at a label"},
      {"PC=0307 A\r\n", "PC=0307 <loop+0002> A\r\n", "inside a routine"},
      {"PC=030C A\r\n", "PC=030C <sub> A\r\n", "the next module's first label"},
      {"PC=0315 A\r\n", "PC=0315 <table+0003> A\r\n", "the last byte of the area"},
      {"PC=0316 A\r\n", "PC=0316 A\r\n", "past the last symbol of an area"},
      {"PC=0081 A\r\n", "PC=0081 A\r\n", "past a one-byte variable"},
      {"PC=021F A\r\n", "PC=021F <onehalf+00FF> A\r\n", "area not known: within $100"},
      {"PC=0220 A\r\n", "PC=0220 A\r\n", "far past a table whose area is not known"},
      {"PC=0090 A\r\n", "PC=0090 <cnt> A\r\n", "an equate's exact value"},
      {"PC=0091 A\r\n", "PC=0091 A\r\n", "an equate does not reach past its value"},
      {"0307 3C 90     INC $90 >", "0307 <loop+0002> 3C 90     INC $90 <cnt> $",
       "a direct-page operand"},
      {"0302 C7 00 90  STA $0090 >", "0302 <start+0002> C7 00 90  STA $0090 <cnt> $",
       "an extended operand"},
      {"0309 20 FA     BRA $0305 >", "0309 <loop+0004> 20 FA     BRA $0305 <loop> $",
       "a branch target"},
      {"0300 A6 90     LDA #$90 >", "0300 <start> A6 90     LDA #$90 $", "an immediate operand"},
      {"0300 E6 80     LDA $80,X >", "0300 <start> E6 80     LDA $80,X $", "an indexed operand"},
      {"0300 16 80     BSET 3,$80 >", "0300 <start> 16 80     BSET 3,$80 <var> $",
       "BSET's address"},
      {"0300 06 80 02  BRSET 3,$80,$0305 >", "0300 <start> 06 80 02  BRSET 3,$80,$0305 <loop> $",
       "BRSET's target"},
      {"0316 81        RTS >", "0316 81        RTS $", "an asm line past the area"},
  };
  for (const AnswerCase& c : cases) {
    for (bool byte_by_byte : {false, true}) {
      fakes.console.clear();
      reset_board_output();
      show_symbols_in_answers(true);
      if (byte_by_byte) {
        show_byte_by_byte(c.board);
      } else {
        show(c.board);
      }
      release_board_text();
      EXPECT_EQ(fakes.console.text(), c.screen)
          << c.why << (byte_by_byte ? ", a byte at a time" : "");
    }
  }
}

TEST(BoardOutput, WithoutSymbolsOrWithSymOffTheScreenIsTheBoardsOwn) {
  const std::string board =
      "PC=010F A=3F X=00 SP=00FF CC=EA\r\n>md 0100\r\n0100 9C AE\r\n010B 26 F6     BNE $0103 >";
  std::string expected = board;
  for (char& c : expected)
    if (c == '>') c = '$';
  {
    FakeSeams fakes;
    show_byte_by_byte(board);
    EXPECT_EQ(fakes.console.text(), expected) << "no symbols loaded";
  }
  {
    FakeSeams fakes;
    TestSymbols symbols(kDemoSymbols);
    show_byte_by_byte(board);
    EXPECT_EQ(fakes.console.text(), expected) << "sym is off at start";
    show_symbols_in_answers(true);
    show_symbols_in_answers(false);
    fakes.console.clear();
    show_byte_by_byte(board);
    EXPECT_EQ(fakes.console.text(), expected) << "sym off";
    show_symbols_in_answers(true);
    show("\r\nPC=0100 A\r\n");
    EXPECT_NE(fakes.console.text().find("PC=0100 <start> A"), std::string::npos) << "sym on";
  }
  {
    FakeSeams fakes;
    TestSymbols symbols{{{"bad", "12zz"}}};
    show_symbols_in_answers(true);
    show(board);
    EXPECT_EQ(fakes.console.text(), expected) << "no symbol with a hexadecimal value";
  }
}

TEST(BoardOutput, HeldTextGoesOutBeforeAnythingElseIsWritten) {
  FakeSeams fakes;
  TestSymbols symbols(kDemoSymbols);
  show_symbols_in_answers(true);
  show("0100 9");
  EXPECT_EQ(fakes.console.text(), "0100") << "the blank and the half byte wait";
  EXPECT_EQ(board_text_due_ms(), kBoardTextHoldMs);
  console_write("X");
  EXPECT_EQ(fakes.console.text(), "0100 9X");
  EXPECT_EQ(board_text_due_ms(), -1);
  show("C AE\r\n0100 9C\r\n");
  EXPECT_EQ(fakes.console.text(), "0100 9XC AE\r\n0100 <start> 9C\r\n")
      << "the rest of the line is no longer looked at; the next line is";
}

TEST(BoardOutput, HeldTextIsDueAfterItsBound) {
  FakeSeams fakes;
  TestSymbols symbols(kDemoSymbols);
  show_symbols_in_answers(true);
  show("0100 ");
  fakes.clock.advance(kBoardTextHoldMs - 1);
  EXPECT_EQ(board_text_due_ms(), 1);
  fakes.clock.advance(1);
  EXPECT_EQ(board_text_due_ms(), 0);
  release_board_text();
  EXPECT_EQ(fakes.console.text(), "0100 ");
  EXPECT_EQ(board_text_due_ms(), -1);
}

TEST(BoardOutput, ANameIsShownWithoutItsControlCharacters) {
  FakeSeams fakes;
  TestSymbols symbols{{{"evil\x1b[2J", "0100"}, {"a", "0200"}, {"b", "0200"}}};
  show_symbols_in_answers(true);
  show("PC=0100 A\r\nPC=0200 A\r\n");
  EXPECT_EQ(fakes.console.text(), "PC=0100 <evil^[[2J> A\r\nPC=0200 <b> A\r\n")
      << "equal values: the later name, as whr finds it";
}

// The board stops in the middle of a line: the loop's wait ends when the held text is
// due, and the text is on the screen although nothing else came.
TEST(BoardOutput, TheSymbolicLoopWritesHeldTextWhenItIsDue) {
  FakeSeams fakes;
  TestSymbols symbols(kDemoSymbols);
  show_symbols_in_answers(true);
  fakes.responder = [](FakeSerialDevice& evm, uint8_t byte) {
    if (byte == '\n') evm.deliver("\r\n0100 9");
  };
  SymbolicRun run = run_symbolic(fakes, "", false);
  EXPECT_EQ(run.screen.find("\r\n0100 9"), 0u) << run.screen;
}

TEST(BoardOutput, TheMonitorDialogueShowsSymbolsAndWritesHeldTextWhenItIsDue) {
  FakeSeams fakes;
  TestSymbols symbols(kDemoSymbols);
  show_symbols_in_answers(true);
  link_open();
  evm_port->flush_transmit();  // the CR of the opening
  fakes.device()->deliver("asm 0100\r\n0100 9C        RSP >");
  fakes.keys.type("\r");
  fakes.device()->responder = [](FakeSerialDevice& evm, uint8_t byte) {
    if (byte == '\r') evm.deliver("\r\n0101 A");  // and then nothing for a while
  };
  monitor_dialogue();  // ends on the fakes' idle limit
  EXPECT_EQ(fakes.console.text(), "asm 0100\r\n0100 <start> 9C        RSP $\r\n0101 A");
}

}  // namespace
