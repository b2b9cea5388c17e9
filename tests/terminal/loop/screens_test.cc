#include "terminal/loop/screens.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "gtest/gtest.h"
#include "platform/serial_device.h"
#include "support/fake_seams.h"
#include "support/scoped_environment.h"
#include "terminal/link/program_state.h"

namespace {

TEST(HelpScreen, ThePortLineNamesTheDeviceWhenItIsNotThePortsUsualOne) {
  const std::string rest = ":  If you want a different port,";
  struct Case {
    int port;
    std::string device;  // given for this run, or "" for none
    std::string line;
    const char* why;
  };
  const Case cases[] = {
      {1, "", "  Comm Port is COM1" + rest, "COM1 on its usual device"},
      {2, "", "  Comm Port is COM2" + rest, "COM2 on its usual device"},
      {1, "/dev/ttyS0", "  Comm Port is COM1" + rest, "the usual device, named"},
      {1, "/dev/ttyUSB0", "  Comm Port is /dev/ttyUSB0" + rest, "another device"},
      {1, "tcp:lab:3001", "  Comm Port is tcp:lab:3001" + rest, "a serial server"},
      {1, "/dev/tty\x1b[2J", "  Comm Port is /dev/tty^[[2J" + rest, "a control character shown"},
      {1, "/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0",
       "  Comm Port is ...R_A1B2C3-if00-port0" + rest,
       "a long name keeps its end within 80 columns"},
  };
  for (const Case& c : cases) {
    FakeSeams fakes;
    ScopedEnvironment no_com1("VOK_COM1", "");  // empty: the ports keep their usual devices
    ScopedEnvironment no_com2("VOK_COM2", "");
    comm_port_number = static_cast<int16_t>(c.port);
    if (!c.device.empty()) set_serial_port_name(c.port, c.device.c_str());
    show_help_screen();
    const std::string& text = fakes.console.text();
    size_t row = text.find("\x1b[22;11H");
    ASSERT_NE(row, std::string::npos) << c.why;
    std::string shown = text.substr(row + 8, text.find('\x1b', row + 1) - row - 8);
    EXPECT_EQ(shown, c.line) << c.why;
    EXPECT_LE(10 + shown.size(), 80u) << c.why;
  }
}

TEST(HelpScreen, FileNamesWithControlCharactersAreShownWithStandIns) {
  FakeSeams fakes;
  std::snprintf(load_file_name, sizeof load_file_name, "%s", "\x1b]0;owned\x07t.mot");
  std::snprintf(browse_file_name, sizeof browse_file_name, "%s", "a\x1b[6n");
  show_help_screen();
  const std::string& text = fakes.console.text();
  EXPECT_NE(text.find("CNTL_T Downloads the File (^[]0;owned^Gt.mot)."), std::string::npos) << text;
  EXPECT_NE(text.find("CNTL_B Browses the File (a^[[6n) - (ESC exits browse)."), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos) << "no control character reaches the screen";
  EXPECT_STREQ(load_file_name, "\x1b]0;owned\x07t.mot") << "the name itself is unchanged";
}

TEST(SignOffScreen, SaysWhetherTheSettingsWereKept) {
  const struct {
    bool kept;
    int error;
    std::string row12;
    std::string row13;
  } cases[] = {
      {true, 0, "Your file names, symbol format and breakpoint table have been kept",
       "in vok.prf in this folder; the next run starts where this one ended."},
      {false, EISDIR, "Your file names, symbol format and breakpoint table could NOT be kept:",
       "vok.prf in this folder could not be written (Is a directory)."},
  };
  for (const auto& c : cases) {
    FakeSeams fakes;
    show_signoff_screen(c.kept, c.error);
    const std::string& text = fakes.console.text();
    EXPECT_NE(text.find("\x1b[12;6H" + c.row12), std::string::npos) << text;
    EXPECT_NE(text.find("\x1b[13;6H" + c.row13), std::string::npos) << text;
  }
}

}  // namespace
