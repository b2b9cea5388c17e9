#include "symbolic/breakpoint_commands.h"

#include <string>

#include "console/keys.h"
#include "console/unattended.h"
#include "forms/breakpoint_rows.h"
#include "forms/breakpoint_run.h"
#include "forms/evm_breakpoints.h"
#include "gtest/gtest.h"

namespace {

TEST(BreakpointCommands, NobrSwitchesEveryFilledRowOff) {
  BreakpointRun f;
  set_row(0, "main", "01ff", "1");
  set_row(1, "data", "0080", "1");
  set_row(2, "", "0300", "1");
  int64_t before = f.fakes.clock.now_ms();
  char word[] = "nobr";
  char rest[] = "whatever";
  EXPECT_EQ(command_nobr(word, rest), 1);
  EXPECT_EQ(f.sent(), "nobr\r\n");
  EXPECT_EQ(f.fakes.console.text(), "        ");
  EXPECT_EQ(table_row(0).on_off, "0");
  EXPECT_EQ(table_row(1).on_off, "0");
  EXPECT_EQ(table_row(2).on_off, "1") << "an unfilled row is left as it is";
  EXPECT_GE(f.fakes.clock.now_ms() - before, kClearBreakpointsMs);
}

TEST(BreakpointCommands, BrRunsTheForm) {
  BreakpointRun f;
  press(f.fakes.keys, {"main", CNTL_T, kKeyF1});
  char word[] = "br";
  char rest[] = "";
  EXPECT_EQ(command_br(word, rest), 1);
  EXPECT_EQ(f.sent(), "nobr\r\nbr 01ff\r\n");
}

TEST(BreakpointCommands, BrWithNobodyAtTheConsoleSendsTheTableAsF1WouldWithoutTheForm) {
  struct Case {
    std::string expression;  // of the one active row, stored with the address 0999
    std::string sent;
    std::string address;  // the row's address afterwards
    std::string shown;
    const char* why;
  };
  const Case cases[] = {
      {"main", "nobr\r\nbr 01ff\r\n", "01ff", "", "looked up again in the symbols loaded"},
      {"main+1", "nobr\r\nbr 0200\r\n", "0200", "", "an expression"},
      {"gone", "", "0999", "Symbol (gone) not in symbol table.",
       "a row that does not resolve sends nothing, and says why without waiting for a key"},
  };
  for (const Case& c : cases) {
    BreakpointRun f;
    set_row(0, c.expression, "0999", "1");
    set_row(1, "data", "0080", "0");
    set_console_unattended(true);
    char word[] = "br";
    char rest[] = "";
    EXPECT_EQ(command_br(word, rest), 1) << c.why;
    EXPECT_EQ(f.sent(), c.sent) << c.why;
    EXPECT_EQ(table_row(0).address, c.address) << c.why;
    EXPECT_EQ(f.fakes.keys.left(), 0u);
    EXPECT_EQ(f.fakes.console.text().find("Break Point Table"), std::string::npos)
        << c.why << ": no form drawn";
    EXPECT_NE(f.fakes.console.text().find(c.shown), std::string::npos) << c.why;
    EXPECT_EQ(f.fakes.console.text().find("Strike any key"), std::string::npos) << c.why;
  }
}

}  // namespace
