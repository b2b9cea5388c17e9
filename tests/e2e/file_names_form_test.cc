// The File Names Form on the real screen of a running vok.
#include <string>
#include <vector>

#include "forms/file_names_screen.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/help_lines.h"
#include "support/temp_folder.h"

namespace {

constexpr char kF1[] = "\x1bOP";

TEST(FileNamesFormOnScreen, IsDrawnRowByRowAndTakesTyping) {
  TempFolder folder;
  folder.write("t.sym", "main 0100\r\n");
  VokOptions options;
  options.working_directory = folder.path();
  VokSession vok(options);
  ASSERT_TRUE(vok.wait_for_text(kSymbolicModeHelpLine));
  vok.type("\x06");  // CNTL_F
  ASSERT_TRUE(vok.wait_for_text("Abort and Exit"));
  const std::vector<std::string> rows = initial_file_names_form_rows();
  vok.wait_until([&] {
    for (int i = 0; i < 12; ++i)
      if (vok.screen_row(4 + i) != rows[i]) return false;
    return vok.cursor_row() == 6 && vok.cursor_column() == 46;
  });
  for (int i = 0; i < 12; ++i) EXPECT_EQ(vok.screen_row(4 + i), rows[i]) << "row " << 4 + i;
  EXPECT_EQ(vok.cursor_row(), 6);
  EXPECT_EQ(vok.cursor_column(), 46);

  vok.type("new.s19\x7f");  // the Backspace key of a terminal
  ASSERT_TRUE(vok.wait_until([&] { return vok.cursor_column() == 52; }));
  EXPECT_EQ(vok.screen_row(6), "     Name of S-Record Load File  :    t.mot  new.s1");

  vok.type("\r");
  ASSERT_TRUE(vok.wait_until([&] { return vok.cursor_row() == 8; }));
  EXPECT_EQ(vok.cursor_column(), 46);
  vok.type("\x1b[A");  // Up: back to the first field, the entry kept beside the value
  ASSERT_TRUE(vok.wait_until([&] { return vok.cursor_row() == 6; }));
  vok.type(kF1);
  ASSERT_TRUE(vok.wait_for_text("CNTL_T Downloads the File (new.s1)."));
  vok.type("\x18");  // CNTL_X
  EXPECT_EQ(vok.wait_exit(), 0);
}

}  // namespace
