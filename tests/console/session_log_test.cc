#include "console/session_log.h"

#include <sys/stat.h>

#include <string>

#include "console/console_output.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"
#include "support/temp_folder.h"

namespace {

struct LogFixture {
  FakeSeams fakes;
  TempFolder folder;
  std::string path = folder.file("session.log");
};

TEST(SessionLog, TakesWhatStandardOutputShowsAsPlainLinesEachAsItEnds) {
  LogFixture f;
  std::string message;
  ASSERT_TRUE(session_log_start(f.path.c_str(), &message)) << message;
  console_write("\r\n$md x\x1b[1D \x1b[1Dstart        md 0080");
  EXPECT_EQ(f.folder.read("session.log"), "") << "a line that has not ended waits";
  console_write("\r\n0080 3F C0 00 00\r\n$");
  EXPECT_EQ(f.folder.read("session.log"), "$md start        md 0080\n0080 3F C0 00 00\n")
      << "ended lines are in the file at once";
  console_write_error("Strike any key when ready\n");
  {
    SessionLogPause pause;
    console_write("a form's field");
  }
  console_put_char('x');
  session_log_stop();
  EXPECT_EQ(f.folder.read("session.log"), "$md start        md 0080\n0080 3F C0 00 00\n$x\n")
      << "the error stream (the screens) and what a pause covers stay out; the line begun "
         "is written at the stop";
  EXPECT_EQ(f.fakes.console.out(),
            "\r\n$md x\x1b[1D \x1b[1Dstart        md 0080\r\n0080 3F C0 00 00"
            "\r\n$a form's fieldx")
      << "the screen gets everything, unchanged";
}

TEST(SessionLog, IsAddedToTheEndOfAFileThatIsThere) {
  LogFixture f;
  f.folder.write("session.log", "an earlier session\n");
  std::string message;
  ASSERT_TRUE(session_log_start(f.path.c_str(), &message));
  console_write("rd\r\n");
  session_log_stop();
  EXPECT_EQ(f.folder.read("session.log"), "an earlier session\nrd\n");
}

TEST(SessionLog, AFileThatCannotBeWrittenIsRefusedWithTheReason) {
  LogFixture f;
  f.folder.write("plain", "");
  mkfifo(f.folder.file("fifo").c_str(), 0600);
  struct Case {
    std::string path;
    std::string message;
    const char* why;
  };
  const Case cases[] = {
      {f.folder.file("none/x.log"),
       "Log file (" + f.folder.file("none/x.log") +
           ") can't be written: No such file or directory.",
       "a folder that is not there"},
      {f.folder.file("plain/x.log"),
       "Log file (" + f.folder.file("plain/x.log") + ") can't be written: Not a directory.",
       "a file in the folder's place"},
      {f.folder.path(), "Log file (" + f.folder.path() + ") can't be written: Is a directory.",
       "a folder"},
      {f.folder.file("fifo"),
       "Log file (" + f.folder.file("fifo") + ") can't be written: not a regular file.",
       "a FIFO without a reader, which would hold vok up"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_FALSE(session_log_start(c.path.c_str(), &message)) << c.why;
    EXPECT_EQ(message, c.message) << c.why;
    EXPECT_FALSE(session_log_running()) << c.why;
  }
}

}  // namespace
