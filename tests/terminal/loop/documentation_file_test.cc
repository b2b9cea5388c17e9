#include "terminal/loop/documentation_file.h"

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

TEST(DocumentationFile, TheCurrentFoldersCopyComesFirstThenTheInstalledOne) {
  struct Case {
    bool here;             // vok.doc in the current folder
    bool installed;        // vok.doc in the installed folder
    std::string expected;  // "<installed>" stands for the installed file's path
    const char* why;
  };
  const Case cases[] = {
      {true, true, "vok.doc", "the current folder's own copy"},
      {false, true, "<installed>", "the installed manual from any other folder"},
      {false, false, "vok.doc", "neither: the viewer says the file is missing"},
      {true, false, "vok.doc", "only here"},
  };
  for (const Case& c : cases) {
    TempFolder work(TempFolder::kWorkInIt);
    ASSERT_TRUE(work.ready());
    std::filesystem::create_directories("share/doc/vok");
    const std::string folder = work.path() + "/share/doc/vok";
    if (c.here) work.write("vok.doc", "here\n");
    if (c.installed) work.write("share/doc/vok/vok.doc", "installed\n");
    std::string expected = c.expected == "<installed>" ? folder + "/vok.doc" : c.expected;
    EXPECT_EQ(documentation_file(folder.c_str()), expected) << c.why;
  }
}

TEST(DocumentationFile, AFolderOfThatNameIsNotTheManual) {
  TempFolder work(TempFolder::kWorkInIt);
  ASSERT_TRUE(work.ready());
  std::filesystem::create_directories("vok.doc");
  std::filesystem::create_directories("installed/vok.doc");
  EXPECT_EQ(documentation_file((work.path() + "/installed").c_str()), "vok.doc");
}

}  // namespace
