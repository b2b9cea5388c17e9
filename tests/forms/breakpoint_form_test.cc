#include "forms/breakpoint_form.h"

#include <cstring>
#include <string>
#include <vector>

#include "forms/breakpoint_rows.h"
#include "forms/breakpoint_run.h"
#include "forms/evm_breakpoints.h"
#include "forms/form_keys.h"
#include "gtest/gtest.h"
#include "symbolic/test_symbols.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

const std::string kRule(71, '-');

// A table row as drawn: address from column 6, mark at 17, expression from 25.
std::string drawn_row(const std::string& address, const std::string& on_off,
                      const std::string& expression) {
  std::string line(80, ' ');
  line.replace(5, address.size(), address);
  line.replace(16, on_off.size(), on_off);
  line.replace(24, expression.size(), expression);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

TEST(BreakpointForm, DrawsTheTableWhereItBelongs) {
  BreakpointRun f;
  set_row(0, "main", "01ff", "1");
  set_row(1, "data", "0080", "0");
  set_row(2, "start", "0100", "1");
  set_row(3, "", "0200", "1");  // not filled: not counted
  f.run({ESC});
  ScreenModel screen = f.screen("(0)");
  EXPECT_EQ(screen.trimmed_row(1), "");
  EXPECT_EQ(screen.trimmed_row(2), std::string(30, ' ') + "Break Point Table");
  EXPECT_EQ(screen.trimmed_row(3), "   " + kRule);
  EXPECT_EQ(screen.trimmed_row(4),
            "    Address - On/Off - Symbolic Expression   --   Active Breaks = 2");
  EXPECT_EQ(screen.text_at(4, 43, 6), "   -- ") << "the count starts at column 43";
  EXPECT_EQ(screen.trimmed_row(5), "   " + kRule);
  EXPECT_EQ(screen.trimmed_row(6), drawn_row("01ff", "1", "main"));
  EXPECT_EQ(screen.trimmed_row(7), drawn_row("0080", "0", "data"));
  EXPECT_EQ(screen.trimmed_row(8), drawn_row("0100", "1", "start"));
  EXPECT_EQ(screen.trimmed_row(9), drawn_row("0200", "1", ""));
  for (int row = 10; row <= 20; ++row)
    EXPECT_EQ(screen.trimmed_row(row), drawn_row("XXXX", "0", "")) << row;
  EXPECT_EQ(screen.trimmed_row(21), "");
  EXPECT_EQ(screen.trimmed_row(22), "   " + kRule);
  EXPECT_EQ(screen.trimmed_row(23),
            "      Press F1 to Save the Form ------- Press ESC to Abort and Exit");
  EXPECT_EQ(screen.trimmed_row(24),
            "      Press CNTL_T to toggle the breakpoint On (1) or Off (0)");
  EXPECT_EQ(screen.trimmed_row(25), "");
}

TEST(BreakpointForm, EditsResolvesAndSavesRows) {
  struct Case {
    std::vector<Row> before;  // rows from the first on
    KeyScript keys;
    std::vector<Row> after;
    std::string sent;
    const char* why;
  };
  const Row blank = {"", "XXXX", "0"};
  const Case cases[] = {
      {{},
       {"main", CR, kKeyF1},
       {{"main", "01ff", "0"}, blank},
       "",
       "a resolved row is saved; none is active, so nothing is sent"},
      {{},
       {"main", CNTL_T, kKeyF1},
       {{"main", "01ff", "1"}},
       "nobr\r\nbr 01ff\r\n",
       "F1 resolves the current row, saves and sends"},
      {{},
       {"main", CNTL_T, kKeyDown, "data+7b", CNTL_T, kKeyF1},
       {{"main", "01ff", "1"}, {"data+7b", "00FB", "1"}},
       "nobr\r\nbr 01ff 00FB\r\n",
       "two active rows: one br line in table order"},
      {{},
       {kKeyUp, "main", kKeyF1},
       {{"main", "01ff", "0"}},
       "",
       "Up on the first row keeps it current"},
      {{},
       {kKeyDown, kKeyUp, "main", kKeyF1},
       {{"main", "01ff", "0"}, blank},
       "",
       "Up goes back a row"},
      {{},
       {CR, CR, CR, CR, CR, CR, CR, CR, CR, CR, CR, CR, CR, CR, CR, "main", kKeyF1},
       {{"main", "01ff", "0"}, blank},
       "",
       "Enter on the last row makes the first current"},
      {{},
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
        kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, "main", kKeyF1},
       {{"main", "01ff", "0"}},
       "",
       "Down on the last row makes the first current"},
      {{}, {"MAIN", kKeyF1}, {{"main", "01ff", "0"}}, "", "saved in lower case"},
      {{}, {"ma in.", kKeyF1}, {{"main", "01ff", "0"}}, "", "blanks and '.' are not typed"},
      {{},
       {"abc", kBackspace, kKeyF1},
       {{"ab", "00ab", "0"}},
       "",
       "three typed, Backspace: the first two stay"},
      {{}, {"main+1", kKeyF1}, {{"main+1", "0200", "0"}}, "", "an offset"},
      {{}, {"none", kKeyF1}, {{"none", "???", "0"}}, "", "an empty value is shown as ???"},
      {{{"data", "0080", "1"}},
       {kBackspace, kKeyF1},
       {{"", "0080", "1"}},
       "",
       "Backspace before typing empties the row; no look-up; the address stays"},
      {{{"data", "0080", "1"}},
       {kKeyDel, kKeyF1},
       {{"", "", "1"}},
       "",
       "Del empties expression and address and keeps the mark"},
      {{{"data", "0080", "1"}},
       {kKeyDel, "main", kKeyF1},
       {{"main", "01ff", "1"}},
       "nobr\r\nbr 01ff\r\n",
       "typing after Del starts a new expression"},
      {{{"data", "0080", "1"}}, {"main", ESC}, {{"data", "0080", "1"}}, "", "ESC keeps every row"},
      {{}, {CNTL_T, kKeyF1}, {blank}, "", "CNTL_T on an empty row does nothing"},
      {{{"data", "0080", "0"}},
       {CNTL_T, CNTL_T, kKeyF1},
       {{"data", "0080", "0"}},
       "",
       "CNTL_T twice switches on and off again"},
      {{{"data", "0080", "x"}},
       {CNTL_T, kKeyF1},
       {{"data", "0080", "x"}},
       "",
       "a mark other than 0 or 1 does not toggle"},
      {{{"data", "0080", "0"}},
       {"xyz", CR, 'k', kKeyF1},
       {{"data", "0080", "0"}},
       "",
       "a refused row keeps its stored values"},
      {{{"data", "0080", "0"}},
       {"big", CR, 'k', kKeyF1},
       {{"data", "0080", "0"}},
       "",
       "an address too long for the row is refused"},
      {{{"", "XXXX", "0"}, {"data", "XXXX", "1"}},
       {kKeyF1},
       {{"", "XXXX", "0"}, {"data", "XXXX", "1"}},
       "nobr\r\nbr XXXX\r\n",
       "an unvisited row keeps its stored address, shown in the form"},
  };
  for (const Case& c : cases) {
    BreakpointRun f;
    for (size_t i = 0; i < c.before.size(); ++i)
      set_row(static_cast<int>(i), c.before[i].expression, c.before[i].address, c.before[i].on_off);
    f.run(c.keys);
    for (size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(table_row(static_cast<int>(i)), c.after[i]) << c.why << ", row " << i;
    EXPECT_EQ(f.sent(), c.sent) << c.why;
    for (const BreakpointEntry& entry : breakpoint_table)
      EXPECT_TRUE(!entry.expression_copy && !entry.address_copy && !entry.on_off_copy) << c.why;
  }
}

TEST(BreakpointForm, ShowsWhyARowIsRefusedOnRow25) {
  struct Case {
    const char* typed;
    std::string message;
  };
  const Case cases[] = {
      {"xyz", "Symbol (xyz) not in symbol table."},
      {"main+", "Expected an offset field after (main) and (+)."},
      {"big", "Address (???12345) is too long for a breakpoint."},
  };
  for (const Case& c : cases) {
    BreakpointRun f;
    f.run({c.typed, CR, 'k', ESC});
    const std::string shown = c.message + "  -- Strike any key.";
    EXPECT_EQ(f.screen(shown).trimmed_row(25), shown);
  }
}

TEST(BreakpointForm, ARefusedRowCountsAgain) {
  BreakpointRun f;
  set_row(0, "main", "01ff", "0");
  f.run({CNTL_T, "xyzw", CR, 'k', ESC});
  ScreenModel on = f.screen("\x1b[6;17H1");
  EXPECT_EQ(on.text_at(4, 51, 17), "Active Breaks = 1") << "CNTL_T counted the row";
  EXPECT_EQ(f.screen_before_esc().text_at(4, 51, 17), "Active Breaks = 0")
      << "the refusal put the mark back and counted again";
}

TEST(BreakpointForm, ATableOfItsOwnHasItsCountBesideItsOwnHeader) {
  BreakpointRun f;
  char expressions[2][kExpressionSize] = {"main", ""};
  char addresses[2][kAddressSize] = {"01ff", "XXXX"};
  char marks[2][kOnOffSize] = {"0", "0"};
  BreakpointEntry table[] = {
      {10, expressions[0], addresses[0], marks[0], is_expression_char, resolve_breakpoint, nullptr,
       nullptr, nullptr},
      {11, expressions[1], addresses[1], marks[1], is_expression_char, resolve_breakpoint, nullptr,
       nullptr, nullptr},
      {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  press(f.fakes.keys, {CNTL_T, ESC});
  EXPECT_EQ(run_breakpoint_form("Two Rows", " Address - On/Off - Symbolic Expression", table,
                                accept_form),
            ESC);
  ScreenModel screen = f.screen();
  EXPECT_EQ(screen.trimmed_row(8),
            "    Address - On/Off - Symbolic Expression   --   Active Breaks = 1")
      << "the count stands on the header of the table drawn, as CNTL_T changed it";
  EXPECT_EQ(screen.trimmed_row(4), "") << "nothing where the program's own table has it";
}

TEST(BreakpointForm, ShowsWhatTheRowHolds) {
  struct Case {
    Row before;
    KeyScript keys;
    std::string row6;
    int active;
    const char* why;
  };
  const Case cases[] = {
      {{"data", "0080", "0"},
       {"Main", CR},
       drawn_row("01ff", "0", "Main"),
       0,
       "the resolved address is shown; the screen keeps the typed form"},
      {{"data+10", "0090", "1"},
       {kBackspace},
       drawn_row("0090", "1", ""),
       1,
       "Backspace before typing blanks the old expression as well"},
      {{"data", "0080", "1"},
       {kKeyDel, CR},
       drawn_row("", "1", ""),
       1,
       "Del blanks address and expression; the count stays until the next drawing"},
      {{"main", "01ff", "0"},
       {CNTL_T, "xyzw", CR, 'k'},
       drawn_row("01ff", "0", "main"),
       0,
       "a refused row shows its stored values and the count again"},
  };
  for (const Case& c : cases) {
    BreakpointRun f;
    set_row(0, c.before.expression, c.before.address, c.before.on_off);
    KeyScript keys = c.keys;
    keys.push_back(ESC);
    f.run(keys);
    ScreenModel screen = f.screen_before_esc();
    EXPECT_EQ(screen.trimmed_row(6), c.row6) << c.why;
    EXPECT_EQ(screen.text_at(4, 51, 17), "Active Breaks = " + std::to_string(c.active)) << c.why;
  }
}

TEST(BreakpointForm, AtMostFiveRowsAreOn) {
  BreakpointRun f;
  for (int i = 0; i < 6; ++i) set_row(i, "data", "0080", i < 5 ? "1" : "0");
  f.run({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, CNTL_T, kKeyUp, CNTL_T, kKeyDown, CNTL_T,
         kKeyF1});
  EXPECT_EQ(table_row(4).on_off, "0");
  EXPECT_EQ(table_row(5).on_off, "1") << "on once another row was switched off";
  EXPECT_EQ(f.sent(), "nobr\r\nbr 0080 0080 0080 0080 0080\r\n");
  ScreenModel screen = f.screen();
  EXPECT_EQ(screen.text_at(4, 51, 17), "Active Breaks = 5");
}

TEST(BreakpointForm, ALongStoredExpressionIsShownAndSavedCut) {
  BreakpointRun f;
  const std::string long_expression = "main+1" + std::string(94, 'z');
  set_row(1, long_expression.c_str(), "0200", "0");
  f.run({kKeyF1});
  EXPECT_EQ(table_row(1).expression, long_expression.substr(0, 79));
  EXPECT_EQ(table_row(1).address, "0200");
}

TEST(BreakpointForm, CtrlCBeforeTheFirstKeyRepairsTheShownExpression) {
  BreakpointRun f;
  set_row(0, "data+10", "0090", "0");
  break_pending = 1;  // as if Ctrl-C came while the first key is awaited
  f.run({ESC});
  EXPECT_EQ(break_pending, 0);
  const std::string& text = f.fakes.console.text();
  EXPECT_NE(text.find("\x1b[6;25H" + std::string(14, ' ') + "\x1b[6;25Hdata+10\x1b[6;25H"),
            std::string::npos);
}

TEST(BreakpointForm, EscClearsTheScreenAndF1LeavesTheForm) {
  {
    BreakpointRun f;
    f.run({ESC});
    EXPECT_EQ(f.screen().trimmed_row(2), "");
  }
  BreakpointRun f;
  f.run({kKeyF1});
  EXPECT_EQ(f.screen().trimmed_row(2), std::string(30, ' ') + "Break Point Table");
  EXPECT_EQ(f.screen().cursor_row(), 25);
}

// Each piece waits until the board has echoed the line so far, nobr until its prompt; a
// board that gives no sign, or answers with what is no sign, gets the whole pause.
TEST(EvmBreakpoints, SendBreakpointsWaitsForTheBoardsSignOrThePause) {
  struct Case {
    const char* board;
    int64_t waited_ms;
  };
  const Case cases[] = {
      {"silent", 3 * kBreakpointPieceMs},
      {"echoes", 0},
      {"answers the line end with noise", 3 * kBreakpointPieceMs},
  };
  for (const Case& c : cases) {
    BreakpointRun f;
    const std::string board = c.board;
    f.fakes.device()->responder = [board](FakeSerialDevice& device, uint8_t byte) {
      if (board == "echoes") {
        device.deliver(byte == '\r' ? "\r\n>" : byte == '\n' ? "" : std::string(1, char(byte)));
      } else if (byte == '\r') {
        device.deliver("?");  // no echo, no prompt: bytes wait in the ring, but no sign
      }
    };
    set_row(0, "main", "01ff", "1");
    set_row(2, "data", "0080", "1");
    set_row(3, "", "0300", "1");  // not filled: never sent
    int64_t before = f.fakes.clock.now_ms();
    send_breakpoints(breakpoint_table);
    EXPECT_EQ(f.sent(), "nobr\r\nbr 01ff 0080\r\n") << c.board;
    EXPECT_EQ(f.fakes.clock.now_ms() - before, c.waited_ms) << c.board;
  }
}

TEST(BreakpointTable, FifteenRowsOnScreenRows6To20) {
  for (int i = 0; i < kBreakpointRows; ++i) {
    const BreakpointEntry& entry = breakpoint_table[i];
    EXPECT_EQ(entry.row, 6 + i);
    EXPECT_EQ(table_row(i), (Row{"", "XXXX", "0"}));
    EXPECT_EQ(entry.key_filter, is_expression_char);
    EXPECT_EQ(entry.validator, resolve_breakpoint);
  }
  EXPECT_EQ(breakpoint_table[kBreakpointRows].expression, nullptr);
  struct Case {
    int key;
    int taken;
  };
  const Case keys[] = {{'a', 1}, {'Z', 1}, {'0', 1}, {'+', 1},  {'-', 1},   {'_', 1},
                       {' ', 0}, {'.', 0}, {'*', 0}, {0xE9, 0}, {0x4D00, 0}};
  for (const Case& c : keys) EXPECT_EQ(is_expression_char(c.key), c.taken) << c.key;
}

}  // namespace
