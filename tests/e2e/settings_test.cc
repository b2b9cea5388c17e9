// The settings file across two runs of the real program.
#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/mode_steps.h"
#include "support/temp_folder.h"

namespace {

// ESC O P, the sequence xterm-style terminals send for F1; the test types it to leave both the
// file form and the breakpoint table.
constexpr char kF1[] = "\x1bOP";

// Starts vok in folder and waits for symbolic mode's help screen.
void start_in(VokSession& vok) { ASSERT_TRUE(vok.wait_for_text(kSymbolicModeHelpLine)); }

// Two sessions run one after the other in the same folder. The first fills in the file form and
// the breakpoint table, and exits; the second must show those values again without their being
// typed.
TEST(SettingsAcrossRuns, WhatTheFormsChangedComesBackNextRun) {
  TempFolder folder;
  folder.write("t.sym", "main 01ff\r\ndata 80\r\n");
  // Motorola format: the symbols follow the first form feed.
  folder.write("prog.sym", "Symbol Table\r\n\fmain 01ff\r\ndata 80\r\n");
  VokOptions options;
  options.working_directory = folder.path();
  {
    VokSession vok(options);
    start_in(vok);
    vok.type("\x06");  // CNTL_F
    ASSERT_TRUE(vok.wait_for_text("Abort and Exit"));
    vok.type("prog.s19\rnotes.txt\rprog.sym\r");
    // Each of the three returns ends a field, so the cursor reaches row 12, the symbol format,
    // only once all the names are taken; M typed sooner could land in a name.
    ASSERT_TRUE(vok.wait_until([&] { return vok.cursor_row() == 12; }));
    vok.type("M");
    vok.type(kF1);
    ASSERT_TRUE(vok.wait_for_text("CNTL_T Downloads the File (prog.s19)."));
    vok.type("br\r");
    ASSERT_TRUE(vok.wait_for_text("Active Breaks = 0"));
    vok.type("main+1\x14\x1b[Bdata");  // CNTL_T, Down
    ASSERT_TRUE(vok.wait_for_text("Active Breaks = 1"));
    vok.type(kF1);
    // main is 01FF, so main+1 gives 0200. Only the row made active goes to the board; data, at
    // 0080, stays inactive and is saved with a 0.
    ASSERT_TRUE(vok.wait_for_evm("nobr\r\nbr 0200\r\n"));
    vok.type("\x18");  // CNTL_X
    ASSERT_EQ(vok.wait_exit(), 0);
  }
  EXPECT_EQ(folder.read("vok.prf"),
            "Data File for VOK - Zavex, Inc.\r\n"
            "load,prog.s19\r\nbrouse,notes.txt\r\nsymbols,prog.sym,M\r\n"
            "break,main+1,0200,1\r\nbreak,data,0080,0\r\n");

  VokSession vok(options);
  start_in(vok);
  EXPECT_TRUE(vok.wait_for_text("CNTL_T Downloads the File (prog.s19)."));
  vok.type("br\r");
  ASSERT_TRUE(vok.wait_for_text("Active Breaks = 1"));
  // The result is ignored on purpose: if the row never appears, the comparisons below fail and
  // print what stood there instead.
  vok.wait_until([&] { return vok.screen_row(7) == "     0080       0       data"; });
  EXPECT_EQ(vok.screen_row(6), "     0200       1       main+1");
  EXPECT_EQ(vok.screen_row(7), "     0080       0       data");
  vok.type("\x1b");
  ASSERT_TRUE(vok.wait_until([&] {
    return vok.screen_text().find("Break Point Table") == std::string::npos;
  })) << "the table is left";
  vok.type("\x06");
  ASSERT_TRUE(vok.wait_for_text("Abort and Exit"));
  vok.wait_until([&] { return vok.screen_row(12) == "     Avocet or Motorola (A or M ):    M"; });
  EXPECT_EQ(vok.screen_row(8), "     Name of Brouse File         :    notes.txt");
  EXPECT_EQ(vok.screen_row(10), "     Name of Symbol File         :    prog.sym");
  EXPECT_EQ(vok.screen_row(12), "     Avocet or Motorola (A or M ):    M");
  vok.type("\x1b");
  ASSERT_TRUE(vok.wait_for_text(kHelpScreenLastLine)) << "the form is left for the help screen";
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

}  // namespace
