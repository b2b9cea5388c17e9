// The session log of a real session against the simulated board.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "support/detached_process.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/example_files.h"
#include "support/mode_steps.h"
#include "support/temp_folder.h"

namespace {

struct LogFixture {
  LogFixture() : board(folder.path(), {"--baud", "9600"}) {
    for (const char* name : {"t.mot", "t.sym"}) folder.write(name, example_file(name));
  }
  VokOptions options(std::vector<std::string> arguments) {
    VokOptions o = options_on_port(folder.path(), board.link());
    o.arguments = std::move(arguments);
    o.arguments.push_back("--sym");
    return o;
  }
  TempFolder folder;
  EvmsimRunner board;
};

// Where each of the wanted texts stands in text, in their order; empty when one is not
// there after the one before it.
::testing::AssertionResult in_order(const std::string& text,
                                    const std::vector<std::string>& wanted) {
  size_t at = 0;
  for (const std::string& piece : wanted) {
    size_t found = text.find(piece, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure()
             << "no \"" << piece << "\" after the texts before it in\n"
             << text;
    at = found + piece.size();
  }
  return ::testing::AssertionSuccess();
}

// True when text from `from` on holds shown and, after it, count of the board's prompts.
bool prompts_after(const std::string& text, const std::string& shown, size_t from, int count) {
  size_t at = text.find(shown, from);
  if (at == std::string::npos) return false;
  for (at += shown.size(); count > 0; --count, ++at) {
    at = text.find('$', at);
    if (at == std::string::npos) return false;
  }
  return true;
}

TEST(SessionLogRun, HoldsTheDownloadTheRunAndTheMemoryReadInOrder) {
  LogFixture f;
  ASSERT_TRUE(f.board.ready());
  VokSession vok(f.options({"--log", "session.log"}));
  ASSERT_TRUE(reach_symbolic_mode(vok));
  ASSERT_TRUE(vok.wait_for_text("$"));
  // Each step once the board has answered the one before and its last prompt stands
  // after the answer; the first line typed, erased and typed again, as users do.
  struct Step {
    std::string keys;
    std::string shown;
    int prompts;  // the board's prompts after it: a g is followed by a line end of vok's
  };
  for (const Step& step : std::vector<Step>{{"md x\x7fstart\r", "0100 <start> 00 00 00", 1},
                                            {"\x14", "S9030100FB", 1},
                                            {"md start\r", "0100 <start> 9C AE 04", 1},
                                            {"g start\r", "SWI", 2},
                                            {"fdat result\r", "= 12.000000.", 1}}) {
    const size_t from = vok.output().size();
    vok.type(step.keys);
    ASSERT_TRUE(vok.wait_for_text(step.shown, 10000)) << vok.screen_text();
    ASSERT_TRUE(vok.wait_until(
        [&] { return prompts_after(vok.output(), step.shown, from, step.prompts); }, 10000))
        << step.prompts << " prompts after \"" << step.shown << "\":\n"
        << vok.screen_text();
  }
  vok.type("\x18");
  ASSERT_EQ(vok.wait_exit(), 0);
  const std::string log = f.folder.read("session.log");
  // The log holds what the screen showed: the symbols beside the board's addresses too.
  EXPECT_TRUE(in_order(
      log,
      {"$md start        md 0100\n0100 <start> 00 00 00", "nobr", "load t", "S12501009CAE04D60128",
       "S9030100FB\n", "Download ended at the end of the file", "$md start        md 0100\n",
       "0100 <start> 9C AE 04 D6 01 28 E7 7F E7 83 5A 26 F6 3F 88 AD\n",
       "$g start        g 0100\nSWI\nPC=011A <done+0001> A=03 X=00 SP=00FF CC=EA\n",
       "$fdat result\nDecimal value of  IEEE hex (41400000) = 12.000000.\n"}));
  EXPECT_EQ(log.find_first_of("\r\x1b\x07\x08"), std::string::npos)
      << "plain text: LF line ends, no control characters\n"
      << log;
  for (const char* screen :
       {"CNTL_X Exits This Program.", "Thank you for using VOK.", "Strike any key", "Download: "}) {
    EXPECT_EQ(log.find(screen), std::string::npos) << "the screens are not the session: " << screen;
  }
  EXPECT_EQ(log.find("md x"), std::string::npos) << "what the erase took back is not in it";
}

TEST(SessionLogRun, SigtermWritesTheLineBegunBeforeVokEnds) {
  LogFixture f;
  ASSERT_TRUE(f.board.ready());
  VokSession vok(f.options({"--log", "session.log"}));
  ASSERT_TRUE(reach_symbolic_mode(vok));
  vok.type("rd\r");
  ASSERT_TRUE(vok.wait_for_text("PC=0100 <start> A=00")) << vok.screen_text();
  const std::vector<std::string> ended = {"$rd        rd\nPC=0100 <start> A=00"};
  vok.wait_until([&] { return static_cast<bool>(in_order(f.folder.read("session.log"), ended)); });
  // The board's prompt after its answer, before the next line is typed.
  vok.wait_until([&] {
    const std::string text = vok.screen_text();
    return text.find('$', text.find("PC=0100 <start> A=00")) != std::string::npos;
  });
  EXPECT_TRUE(in_order(f.folder.read("session.log"), ended))
      << "an ended line is in the file while vok runs";
  vok.type("md 80");
  ASSERT_TRUE(vok.wait_for_text("$md 80"));
  vok.send_signal(SIGTERM);
  ASSERT_EQ(vok.wait_exit(), 0);
  const std::string log = f.folder.read("session.log");
  EXPECT_EQ(log.substr(log.size() - 7), "$md 80\n") << log;
}

// A folder nobody may write in, the superuser included: read-only, and immutable where the
// file system allows it (the superuser passes over the modes alone).
class UnwritableFolder {
 public:
  UnwritableFolder() {
    chmod(folder_.path().c_str(), 0555);
    if (writable()) set_immutable(true);
  }
  ~UnwritableFolder() {
    set_immutable(false);
    chmod(folder_.path().c_str(), 0755);
  }
  bool writable() const {
    std::string probe = folder_.file("probe");
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
  }
  std::string file(const std::string& name) const { return folder_.file(name); }

 private:
  void set_immutable(bool on) {
    int fd = open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    close(fd);
  }
  TempFolder folder_;
};

size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(SessionLogRun, ALogInAFolderThatCannotBeWrittenSaysSoOnceAndTheSessionGoesOn) {
  LogFixture f;
  ASSERT_TRUE(f.board.ready());
  UnwritableFolder readonly;
  if (readonly.writable()) GTEST_SKIP() << "no folder here can be made unwritable";
  const std::string path = readonly.file("session.log");
  const std::string message = "Log file (" + path + ") can't be written: ";
  VokSession vok(f.options({"--log", path}));
  ASSERT_TRUE(vok.wait_for_text("can't be written")) << vok.screen_text();
  ASSERT_TRUE(reach_symbolic_mode(vok));
  vok.type("rd\r");
  ASSERT_TRUE(vok.wait_for_text("PC=0100 <start> A=00")) << vok.screen_text();
  vok.type("\x18");
  ASSERT_EQ(vok.wait_exit(), 0);
  EXPECT_EQ(count(vok.output(), message), 1u) << vok.output();

  // The same in a batch run: once, on standard error, and the run holds.
  f.folder.write("rd.vok", "rd\n!expect PC=0100\n");
  DetachedOptions batch;
  batch.arguments = {"--batch", "rd.vok", "--log", path, f.board.link()};
  batch.working_directory = f.folder.path();
  DetachedProcess run(batch);
  EXPECT_EQ(run.wait_exit(), 0) << run.err();
  EXPECT_EQ(count(run.err(), message), 1u) << run.err();
}

TEST(SessionLogRun, OfABatchRunHoldsWhatStandardOutputHolds) {
  LogFixture f;
  ASSERT_TRUE(f.board.ready());
  f.folder.write("rd.vok", "rd\n!download\nfdat result\n");
  DetachedOptions batch;
  batch.arguments = {"--batch", "rd.vok", "--log", "run.log", f.board.link()};
  batch.working_directory = f.folder.path();
  DetachedProcess run(batch);
  ASSERT_EQ(run.wait_exit(), 0) << run.err();
  EXPECT_EQ(f.folder.read("run.log"), run.out());
}

}  // namespace
