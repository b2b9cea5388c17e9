#include "symbolic/command_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_seams.h"
#include "support/temp_folder.h"

namespace {

std::vector<std::string> kept() {
  std::vector<std::string> lines;
  lines.reserve(history_count());
  for (int i = 0; i < history_count(); ++i) lines.push_back(history_line(i));
  return lines;
}

struct LoadCase {
  std::string file;
  std::vector<std::string> lines;
  const char* why;
};

TEST(CommandHistory, LoadTakesTheLinesTheEditorCouldHaveMade) {
  const std::string long_line(256, 'a');
  const LoadCase cases[] = {
      {"md 100\r\ng start\r\n", {"md 100", "g start"}, "DOS line ends"},
      {"md 100\ng start", {"md 100", "g start"}, "LF alone, and a last line without one"},
      {"md 100\r\n\x1ag start\r\n", {"md 100"}, "Ctrl-Z ends the file"},
      {"rd\r\n\r\n" + long_line + "\r\nt\r\n",
       {"rd", "t"},
       "an empty line and one of 256 characters are skipped, the lines around them kept"},
      {std::string(255, 'b') + "\n", {std::string(255, 'b')}, "255 characters fit"},
      {"md 1*2\r\nrd\x1b[2J\r\nmd\t1\r\nok\r\n",
       {"ok"},
       "characters the editor refuses (and escape sequences) never come back"},
      {std::string("md\0 1\r\nrd\r\n", 11), {"rd"}, "a line with a NUL byte is skipped"},
      {"rd\r\nrd\r\nt\r\nrd\r\n", {"rd", "t", "rd"}, "a copy of the newest line is not kept"},
  };
  for (const LoadCase& c : cases) {
    FakeSeams fakes;
    TempFolder directory{TempFolder::kWorkInIt};
    directory.write(kHistoryFileName, c.file);
    history_load();
    EXPECT_EQ(kept(), c.lines) << c.why;
  }
}

TEST(CommandHistory, KeepsTheNewestFiveHundred) {
  FakeSeams fakes;
  TempFolder directory{TempFolder::kWorkInIt};
  std::string file;
  for (int i = 0; i < 700; ++i) file += "md " + std::to_string(i) + "\r\n";
  directory.write(kHistoryFileName, file);
  history_load();
  ASSERT_EQ(history_count(), kHistoryLines);
  EXPECT_STREQ(history_line(0), "md 200");
  history_add("rd");
  EXPECT_EQ(history_count(), kHistoryLines);
  EXPECT_STREQ(history_line(0), "md 201");
  EXPECT_STREQ(history_line(kHistoryLines - 1), "rd");
  EXPECT_EQ(history_line(kHistoryLines), nullptr);
  EXPECT_EQ(history_line(-1), nullptr);
}

TEST(CommandHistory, OnlyARegularFileIsRead) {
  FakeSeams fakes;
  TempFolder directory{TempFolder::kWorkInIt};
  ASSERT_EQ(::mkfifo(kHistoryFileName, 0600), 0);
  history_load();  // a pipe with no writer: not waited on
  EXPECT_EQ(history_count(), 0);
  ::unlink(kHistoryFileName);
  std::filesystem::create_directory(kHistoryFileName);
  history_load();
  EXPECT_EQ(history_count(), 0);
}

TEST(CommandHistory, ReadingStopsAtTheSizeLimit) {
  FakeSeams fakes;
  TempFolder directory{TempFolder::kWorkInIt};
  std::string file;
  while (file.size() < static_cast<size_t>(kHistoryFileLimit)) file += "rd\nt\n";
  file += "md 100\n";
  directory.write(kHistoryFileName, file);
  history_load();
  EXPECT_STRNE(history_line(history_count() - 1), "md 100") << "nothing past the first megabyte";
}

TEST(CommandHistory, SaveWritesDosLinesOldestFirstAndLoadReadsThemBack) {
  FakeSeams fakes;
  TempFolder directory{TempFolder::kWorkInIt};
  history_add("md 100");
  history_add("G start");
  history_save();
  EXPECT_EQ(directory.read(kHistoryFileName), "md 100\r\nG start\r\n");
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string(), kHistoryFileName) << "nothing left beside it";
  reset_command_history();
  history_load();
  EXPECT_EQ(kept(), (std::vector<std::string>{"md 100", "G start"}));
}

}  // namespace
