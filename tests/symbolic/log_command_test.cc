#include "symbolic/log_command.h"

#include <string>

#include "console/console_output.h"
#include "console/session_log.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"
#include "support/temp_folder.h"

namespace {

void run_log(const std::string& rest) {
  char word[] = "log";
  char text[128];
  std::snprintf(text, sizeof text, "%s", rest.c_str());
  EXPECT_EQ(command_log(word, text), 1);
  console_write("\r\n$");  // the board's prompt after the dispatcher's CR LF
}

TEST(LogCommand, StartsStopsAndTellsWhereTheLogGoes) {
  FakeSeams fakes;
  TempFolder folder(TempFolder::kWorkInIt);
  run_log("");
  run_log("s.log  ");
  run_log("");
  console_write("md 80\r\n");
  run_log("off");
  console_write("not in the log\r\n");
  run_log("off");
  EXPECT_EQ(fakes.console.out(),
            "\nNo log file is open.\r\n$"
            "\nLog file (s.log) opened.\r\n$"
            "\nLog file (s.log) is open.\r\n$md 80\r\n"
            "\nLog file (s.log) closed.\r\n$not in the log\r\n"
            "\nNo log file is open.\r\n$");
  EXPECT_EQ(folder.read("s.log"),
            "Log file (s.log) opened.\n$\nLog file (s.log) is open.\n$md 80\n\n"
            "Log file (s.log) closed.\n");
}

TEST(LogCommand, ALogThatCannotBeWrittenSaysSoOnce) {
  FakeSeams fakes;
  TempFolder folder(TempFolder::kWorkInIt);
  run_log("none/s.log");
  EXPECT_EQ(fakes.console.out(),
            "\nLog file (none/s.log) can't be written: No such file or directory.\r\n$");
  EXPECT_FALSE(session_log_running());
}

}  // namespace
