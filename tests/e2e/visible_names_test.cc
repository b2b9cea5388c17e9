// Names with control characters (a hand-edited vok.prf, an odd device name) reach the
// screen with visible stand-ins, never as the sequences they would start; the names
// themselves stay as they are.
#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/help_lines.h"
#include "support/temp_folder.h"

namespace {

// An OSC that would retitle the terminal, and a CSI that would make it answer with keys.
const std::string kLoadName = "a\x1b]0;owned\x07t.mot";
const std::string kSymbolName = "s\x1b[6n.sym";
const std::string kSettings = "Data File for VOK - Zavex, Inc.\r\nload," + kLoadName +
                              "\r\nbrouse,b.txt\r\nsymbols," + kSymbolName + ",A\r\n";

TEST(VisibleNames, NamesFromTheSettingsAreShownWithStandInsAndKeptAsTheyAre) {
  TempFolder folder;
  folder.write("vok.prf", kSettings);
  VokOptions options;
  options.working_directory = folder.path();
  VokSession vok(options);
  ASSERT_TRUE(vok.wait_for_text("Symbol File (s^[[6n.sym) not found.")) << vok.screen_text();
  vok.type(" ");
  ASSERT_TRUE(vok.wait_for_text("CNTL_T Downloads the File (a^[]0;owned^Gt.mot)."))
      << vok.screen_text();
  vok.type("\x14");  // CNTL_T: the file is not there
  ASSERT_TRUE(vok.wait_for_text("Can't open file (a^[]0;owned^Gt.mot).")) << vok.screen_text();
  vok.type(" \x06");  // the key for the message, then CNTL_F  // CNTL_F
  ASSERT_TRUE(vok.wait_for_text("Abort and Exit"));
  vok.wait_until(
      [&] { return vok.screen_row(10) == "     Name of Symbol File         :    s^[[6n.sym"; });
  EXPECT_EQ(vok.screen_row(6), "     Name of S-Record Load File  :    a^[]0;owned^Gt.mot");
  EXPECT_EQ(vok.screen_row(10), "     Name of Symbol File         :    s^[[6n.sym");
  vok.type("\x1b");  // ESC: the form changes nothing; the symbols are read again
  ASSERT_TRUE(vok.wait_for_text("Symbol File (s^[[6n.sym) not found."));
  vok.type(" ");
  ASSERT_TRUE(vok.wait_for_text(kHelpScreenLastLine))
      << "the help screen, with the names, drawn whole";
  EXPECT_EQ(vok.output().find("\x1b]0;"), std::string::npos) << "no OSC reached the terminal";
  EXPECT_EQ(vok.output().find("\x1b[6n"), std::string::npos) << "no report was asked for";
  vok.type("\x18");
  ASSERT_EQ(vok.wait_exit(), 0);
  EXPECT_EQ(folder.read("vok.prf"), kSettings) << "the names are saved as they were";
}

TEST(VisibleNames, ADeviceNameIsShownWithStandIns) {
  TempFolder folder;
  folder.write("t.sym", "START 0100\r\n");
  VokOptions options;
  options.working_directory = folder.path();
  options.evm_port = false;
  options.environment["VOK_COM1"] = folder.path() + "/no\x1b[2Jport";
  VokSession vok(options);
  ASSERT_EQ(vok.wait_exit(), 2);
  EXPECT_TRUE(vok.read_all_written());
  EXPECT_NE(vok.screen_text().find("no^[[2Jport: no such device."), std::string::npos)
      << vok.screen_text();
}

}  // namespace
