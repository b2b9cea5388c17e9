#include "symbolic/command_list.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "support/fake_seams.h"
#include "symbolic/command_dispatch.h"
#include "symbolic/command_table.h"
#include "symbolic/number_handler_run.h"

namespace {

constexpr char kMore[] = "-- more: any key; ESC ends the list --";

// The command names the list shows: the first word of each line that is not the page
// prompt.
std::vector<std::string> listed_names(const std::string& screen) {
  std::vector<std::string> names;
  std::string text = screen;
  for (char& c : text)
    if (c == '\r') c = '\n';
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(' ') == std::string::npos || line == kMore) continue;
    std::istringstream words(line);
    std::string name;
    words >> name;
    names.push_back(name);
  }
  return names;
}

TEST(CommandListTest, ListsEveryCommandTheDispatcherKnowsOnceInTableOrder) {
  FakeSeams fakes;
  fakes.keys.type(std::string(kCommandCount / kCommandListPage, ' '));
  int status = 0;
  std::string shown = run_handler(fakes, command_cmds, "cmds", "", &status);
  EXPECT_EQ(status, 1);
  std::vector<std::string> names = listed_names(shown);
  ASSERT_EQ(names.size(), static_cast<size_t>(kCommandCount)) << shown;
  for (int i = 0; i < kCommandCount; ++i) {
    EXPECT_EQ(names[i], command_table[i].name);
    EXPECT_NE(find_command(names[i].c_str()), nullptr) << names[i] << " is listed";
  }
  EXPECT_EQ(fakes.keys.left(), 0u) << "one key for each further page";
}

TEST(CommandListTest, EachLineHoldsTheArgumentsAndTheSummaryWithinTheScreen) {
  FakeSeams fakes;
  fakes.keys.type(std::string(kCommandCount / kCommandListPage, ' '));
  int status = 0;
  std::string shown = run_handler(fakes, command_cmds, "cmds", "", &status);
  for (const CommandEntry& row : command_table) {
    std::string line = std::string("  ") + row.name;
    line.resize(9, ' ');
    line += row.arguments;
    line.resize(25, ' ');
    line += row.summary;
    EXPECT_NE(shown.find(line), std::string::npos) << line;
    EXPECT_LT(line.size(), 80u) << row.name << " would wrap on the screen";
  }
}

TEST(CommandListTest, EscAtThePagePromptEndsTheList) {
  FakeSeams fakes;
  fakes.keys.push(ESC);
  int status = 0;
  std::string shown = run_handler(fakes, command_cmds, "cmds", "", &status);
  EXPECT_EQ(status, 1);
  std::vector<std::string> names = listed_names(shown);
  EXPECT_EQ(names.size(), static_cast<size_t>(kCommandListPage));
  EXPECT_EQ(shown.substr(shown.size() - 1), "\r") << "the prompt is blanked again";
}

}  // namespace
