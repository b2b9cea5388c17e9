#include "platform/replacing_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Saves "new" to name; 0, or the errno why the save failed.
int save(const std::string& name) {
  ReplacingFile file;
  if (!file.begin(name.c_str()) || !file.write("new", 3) || !file.commit()) return file.error();
  return 0;
}

// The names in a folder and below it, for what a save left behind.
size_t entries(const TempFolder& folder) {
  size_t count = 0;
  for (auto it = fs::recursive_directory_iterator(folder.path());
       it != fs::recursive_directory_iterator(); ++it)
    ++count;
  return count;
}

TEST(ReplacingFile, ALinkIsSavedThroughToItsTargetAndAReadOnlyFileIsLeftAsItWas) {
  const struct {
    const char* why;
    std::function<void(const TempFolder&)> make;  // the files before the save of "f"
    int error;
    const char* holds_new;  // the file that holds "new" afterwards ("" when none)
    const char* link;       // a link that must still be one ("" when none)
    size_t created = 0;     // files the save adds (a link's target that was not there)
  } cases[] = {
      {"a plain file", [](const TempFolder& t) { t.write("f", "old"); }, 0, "f", ""},
      {"a link into a folder, its target named relatively",
       [](const TempFolder& t) {
         fs::create_directory(t.file("sub"));
         t.write("sub/target", "old");
         fs::create_symlink("sub/target", t.file("f"));
       },
       0, "sub/target", "f"},
      {"a link to a link, the second named absolutely",
       [](const TempFolder& t) {
         t.write("target", "old");
         fs::create_symlink(t.file("target"), t.file("middle"));
         fs::create_symlink("middle", t.file("f"));
       },
       0, "target", "f"},
      {"a link whose target is not there yet",
       [](const TempFolder& t) { fs::create_symlink("later", t.file("f")); }, 0, "later", "f",
       1},
      {"a file made read-only",
       [](const TempFolder& t) {
         t.write("f", "old");
         ::chmod(t.file("f").c_str(), 0444);
       },
       EACCES, "", ""},
      {"a link to a read-only file",
       [](const TempFolder& t) {
         t.write("target", "old");
         ::chmod(t.file("target").c_str(), 0444);
         fs::create_symlink("target", t.file("f"));
       },
       EACCES, "", "f"},
      {"links in a loop",
       [](const TempFolder& t) {
         fs::create_symlink("g", t.file("f"));
         fs::create_symlink("f", t.file("g"));
       },
       ELOOP, "", "f"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    ASSERT_TRUE(folder.ready());
    c.make(folder);
    size_t before = entries(folder);
    EXPECT_EQ(save(folder.file("f")), c.error) << c.why;
    if (*c.holds_new) {
      EXPECT_EQ(folder.read(c.holds_new), "new") << c.why;
    }
    if (*c.link) {
      EXPECT_TRUE(fs::is_symlink(folder.file(c.link))) << "the link stays: " << c.why;
    }
    if (c.error != 0) {
      EXPECT_NE(folder.read("f"), "new") << c.why;
    }
    EXPECT_EQ(entries(folder), before + c.created) << "no temporary file is left: " << c.why;
  }
}

}  // namespace
