#include "batch/batch_file.h"

#include <string>

#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

TEST(BatchFile, ReadsEachKindOfLine) {
  struct Case {
    std::string line;
    BatchAction action;
    std::string text;
    bool pattern;
    int milliseconds;
    const char* why;
  };
  const Case cases[] = {
      {"md start start+1f", BatchAction::kCommand, "md start start+1f", false, 0, "a command"},
      {"  \tg start  ", BatchAction::kCommand, "g start", false, 0, "blanks at both ends go"},
      {"!download", BatchAction::kDownload, "", false, 0, "the load file of the settings"},
      {"!download other.mot", BatchAction::kDownload, "other.mot", false, 0, "a file named"},
      {"!expect = 12.000000.", BatchAction::kExpect, "= 12.000000.", false, 0, "a text"},
      {"!expect-not ILLEGAL", BatchAction::kExpectNot, "ILLEGAL", false, 0, "the opposite"},
#ifdef VOK_HAVE_RE2
      {"!expect /^PC=01[0-9A-F]{2} /", BatchAction::kExpect, "^PC=01[0-9A-F]{2} ", true, 0,
       "a regular expression between slashes"},
      {"!expect-not /x/", BatchAction::kExpectNot, "x", true, 0, "expect-not takes one too"},
#endif
      {"!expect /dev/ttyS0", BatchAction::kExpect, "/dev/ttyS0", false, 0,
       "a text that only begins with a slash is a text"},
      {"!native 41\\r", BatchAction::kNative, "41\r", false, 0, "\\r"},
      {"!native a\\nb\\x1B\\x7f\\\\", BatchAction::kNative, "a\nb\x1b\x7f\\", false, 0,
       "\\n, \\xHH in either case, \\\\"},
      {"!wait 250", BatchAction::kWait, "", false, 250, ""},
      {"!wait 0", BatchAction::kWait, "", false, 0, "a wait of nothing"},
      {"!timeout 12000", BatchAction::kTimeout, "", false, 12000, ""},
  };
  for (const Case& c : cases) {
    BatchFile file;
    std::string error;
    ASSERT_TRUE(parse_batch_text("t.vok", c.line + "\n", &file, &error)) << c.why << ": " << error;
    ASSERT_EQ(file.lines.size(), 1u) << c.why;
    const BatchLine& line = file.lines[0];
    EXPECT_EQ(line.action, c.action) << c.why;
    EXPECT_EQ(line.text, c.text) << c.why;
    EXPECT_EQ(line.pattern, c.pattern) << c.why;
    EXPECT_EQ(line.milliseconds, c.milliseconds) << c.why;
  }
}

TEST(BatchFile, CommentsAndBlankLinesAreLeftOutAndLinesKeepTheirNumbers) {
  BatchFile file;
  std::string error;
  ASSERT_TRUE(parse_batch_text("t.vok", "# a comment\r\n\n   \n  # indented\nrd\r\n!wait 5\nrd",
                               &file, &error))
      << error;
  ASSERT_EQ(file.lines.size(), 3u);
  EXPECT_EQ(file.lines[0].number, 5);
  EXPECT_EQ(file.lines[0].text, "rd") << "a CR at the end of a line is dropped";
  EXPECT_EQ(file.lines[1].number, 6);
  EXPECT_EQ(file.lines[2].number, 7) << "a last line without its line end";
}

TEST(BatchFile, AFaultNamesTheFileTheLineAndWhatIsWrong) {
  struct Case {
    std::string text;
    std::string error;
    const char* why;
  };
  const Case cases[] = {
      {"rd\n\n!frobnicate now\n", "t.vok:3: unknown directive '!frobnicate'", "unknown directive"},
      {"!Expect x\n", "t.vok:1: unknown directive '!Expect'", "directives are lower case"},
      {"!expect\n", "t.vok:1: the directive needs a text to look for", "nothing to look for"},
#ifdef VOK_HAVE_RE2
      {"!expect /a(/\n", "t.vok:1: /a(/ is no regular expression: ", "a bad pattern"},
#else
      {"!expect /a/\n", "t.vok:1: /a/ cannot be matched: this vok was built without RE2",
       "no pattern without RE2"},
#endif
      {"!native\n", "t.vok:1: the directive needs the text to send", "nothing to send"},
      {"!native a\\q\n", "t.vok:1: the escape '\\q' is none of \\r, \\n, \\xHH and \\\\",
       "an unknown escape"},
      {"!native \\x4\n", "t.vok:1: the escape '\\x' is none of", "\\x needs two digits"},
      {"!native a\\\n", "t.vok:1: a '\\' ends the text; write \\\\ for a backslash", ""},
      {"!wait\n", "t.vok:1: the directive needs a number of milliseconds, 0 to 3600000",
       "no number"},
      {"!wait 1.5\n", "t.vok:1: the directive needs a number of milliseconds", "not whole"},
      {"!wait 3600001\n", "t.vok:1: the directive needs a number of milliseconds", "too long"},
      {"!timeout 0\n", "t.vok:1: the directive needs a number of milliseconds, 1 to 3600000",
       "a time-out of nothing"},
      {"md 100,200\n", "t.vok:1: ',' cannot be typed into a command line",
       "the line editor would drop the comma and change the command"},
      {"md\t100\n", "t.vok:1: the byte 0x09 cannot be typed into a command line", "a tab"},
      {std::string(256, 'x') + "\n",
       "t.vok:1: the line is longer than the 255 characters of the command line", "too long"},
  };
  for (const Case& c : cases) {
    BatchFile file;
    std::string error;
    EXPECT_FALSE(parse_batch_text("t.vok", c.text, &file, &error)) << c.why;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.why << ": " << error;
  }
}

TEST(BatchFile, ReadsAFileAsDosTextUpToItsCtrlZ) {
  TempFolder folder;
  folder.write("t.vok",
               "rd\r\n!expect PC=\r\n\x1a"
               "junk that is not a line\n");
  BatchFile file;
  std::string error;
  ASSERT_TRUE(read_batch_file(folder.file("t.vok"), &file, &error)) << error;
  EXPECT_EQ(file.name, folder.file("t.vok"));
  ASSERT_EQ(file.lines.size(), 2u);
  EXPECT_EQ(file.lines[1].text, "PC=");
}

TEST(BatchFile, AFileThatCannotBeReadIsSaidSo) {
  TempFolder folder;
  BatchFile file;
  std::string error;
  EXPECT_FALSE(read_batch_file(folder.file("none.vok"), &file, &error));
  EXPECT_EQ(error,
            folder.file("none.vok") + ": the batch file cannot be read: No such file or directory");
  EXPECT_FALSE(read_batch_file(folder.path(), &file, &error)) << "a folder";
  EXPECT_EQ(error, folder.path() + ": the batch file cannot be read: Is a directory");
}

}  // namespace
