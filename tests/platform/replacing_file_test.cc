#include "platform/replacing_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "platform/file_target.h"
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
       [](const TempFolder& t) { fs::create_symlink("later", t.file("f")); }, 0, "later", "f", 1},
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

namespace {

constexpr uid_t kNobody = 65534;

// Runs save(path) as uid (and its group), in a child process; 0 or the errno of the save.
int save_as(uid_t uid, const std::string& path) {
  if (uid == ::geteuid()) return save(path);
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      ::_exit(255);
    int error = save(path);
    ::_exit(error == kLinkNotFollowed ? 254 : error);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  return code == 254 ? kLinkNotFollowed : code;
}

// A node of the memory devices (3: null, 7: full) that everyone may write.
void make_node(const std::string& path, unsigned minor) {
  ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor));
  ::chmod(path.c_str(), 0666);
}

// The owner of the shared folder: neither the user nor the other, whose links the kernel
// would follow there.
constexpr uid_t kFolderOwner = 4242;

// The kind of what stands at path (links not followed).
mode_t kind_of(const std::string& path) {
  struct stat entry;
  return ::lstat(path.c_str(), &entry) == 0 ? entry.st_mode & S_IFMT : 0;
}

}  // namespace

// As the user running the test (root in CI) and as nobody: what is not a regular file
// is written where it stands and stays what it was; another user's link in a folder of
// mode 1777 is not followed, so its target stays as it was.
TEST(ReplacingFile, ANodeOrAFifoIsWrittenInPlaceAndAnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "device nodes and other users' links need root";
  for (uid_t user : {uid_t{0}, kNobody}) {
    const uid_t other = user == 0 ? kNobody : 0;
    const struct {
      const char* why;
      const char* saved;  // the name saved, in the folder "home" (the user's) or "shared"
      std::function<void(const TempFolder&)> make;
      int error;
      const char* unchanged;  // a file that must still hold "old" ("" when none)
      const char* stays;      // a name that must keep its kind ("" when none)
      mode_t kind;
    } cases[] = {
        {"a null device node", "home/f",
         [](const TempFolder& t) { make_node(t.file("home/f"), 3); }, 0, "", "home/f", S_IFCHR},
        {"a full device node: the failed write is an error", "home/f",
         [](const TempFolder& t) { make_node(t.file("home/f"), 7); }, ENOSPC, "", "home/f",
         S_IFCHR},
        {"the user's own link to a null node, as history is turned off", "home/f",
         [user](const TempFolder& t) {
           make_node(t.file("null"), 3);
           fs::create_symlink(t.file("null"), t.file("home/f"));
           ::lchown(t.file("home/f").c_str(), user, user);
         },
         0, "", "null", S_IFCHR},
        {"a FIFO nobody reads: refused at once", "home/f",
         [user](const TempFolder& t) {
           ::mkfifo(t.file("home/f").c_str(), 0666);
           ::chown(t.file("home/f").c_str(), user, user);
         },
         ENXIO, "", "home/f", S_IFIFO},
        {"another user's link in the shared folder", "shared/f",
         [other](const TempFolder& t) {
           t.write("victim", "old");
           ::chmod(t.file("victim").c_str(), 0666);
           ::chmod(t.path().c_str(), 0777);  // so that only the link rule stands in the way
           fs::create_symlink(t.file("victim"), t.file("shared/f"));
           ::lchown(t.file("shared/f").c_str(), other, other);
         },
         kLinkNotFollowed, "victim", "shared/f", S_IFLNK},
        {"the user's own link in the shared folder", "shared/f",
         [user](const TempFolder& t) {
           t.write("home/mine", "old");
           ::chown(t.file("home/mine").c_str(), user, user);
           fs::create_symlink(t.file("home/mine"), t.file("shared/f"));
           ::lchown(t.file("shared/f").c_str(), user, user);
         },
         0, "", "shared/f", S_IFLNK},
        {"a chain: the user's link to another's link in the shared folder", "home/f",
         [user, other](const TempFolder& t) {
           t.write("victim", "old");
           ::chmod(t.file("victim").c_str(), 0666);
           ::chmod(t.path().c_str(), 0777);
           fs::create_symlink(t.file("victim"), t.file("shared/g"));
           ::lchown(t.file("shared/g").c_str(), other, other);
           fs::create_symlink(t.file("shared/g"), t.file("home/f"));
           ::lchown(t.file("home/f").c_str(), user, user);
         },
         kLinkNotFollowed, "victim", "shared/g", S_IFLNK},
    };
    for (const auto& c : cases) {
      TempFolder folder;
      ASSERT_TRUE(folder.ready());
      ::chmod(folder.path().c_str(), 0755);
      fs::create_directory(folder.file("home"));
      ::chown(folder.file("home").c_str(), user, user);
      fs::create_directory(folder.file("shared"));
      ::chown(folder.file("shared").c_str(), kFolderOwner, kFolderOwner);
      ::chmod(folder.file("shared").c_str(), 01777);
      c.make(folder);
      const std::string why = std::string(c.why) + (user == 0 ? " (root)" : " (nobody)");
      EXPECT_EQ(save_as(user, folder.file(c.saved)), c.error) << why;
      if (*c.unchanged) {
        EXPECT_EQ(folder.read(c.unchanged), "old") << why;
      }
      EXPECT_EQ(kind_of(folder.file(c.stays)), c.kind) << why;
    }
  }
}

// A FIFO that something reads gets the bytes, and stays a FIFO.
TEST(ReplacingFile, AFifoThatIsReadGetsTheBytes) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("f").c_str(), 0600), 0);
  int reader = ::open(folder.file("f").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(save(folder.file("f")), 0);
  char text[8] = {};
  EXPECT_EQ(::read(reader, text, sizeof text), 3);
  EXPECT_STREQ(text, "new");
  ::close(reader);
  EXPECT_EQ(kind_of(folder.file("f")), S_IFIFO);
}
