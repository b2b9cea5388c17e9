#include "symbolic/breakpoint_commands.h"

#include <string>

#include "console/keys.h"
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

}  // namespace
