/*
 * Runs real child processes through the POSIX program runner while the other seams stay fake. Two
 * tests put that runner in the seams, name a viewer in VOK_BROWSE, open the link and browse, then
 * check what the viewer or the screen got and that the link is open again. The last calls the
 * runner directly for its exit statuses. The seams are shared state, so the browsing tests put the
 * fake runner back before their fakes go.
 */
#include "terminal/loop/program_runs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/program_runner.h"
#include "platform/seams.h"
#include "support/e2e_harness.h"
#include "support/fake_seams.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "symbolic/symbolic_run.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

// The real runner: the name reaches a viewer as one argument and no shell sees it.
TEST(ProgramRunsPosixTest, AFileNameIsOneArgumentAndRunsNothing) {
  TempFolder folder;
  // The script writes its argument count, then each argument, every one ended by a bar, into a
  // file beside itself.
  folder.write("viewer", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n");
  ASSERT_EQ(chmod(folder.file("viewer").c_str(), 0755), 0);
  FakeSeams fakes;
  ProgramRunner* posix = make_posix_program_runner();
  seams().runner = posix;
  ScopedEnvironment viewer("VOK_BROWSE", folder.file("viewer").c_str());
  link_open();
  // Split at the blank this would count as more than one argument; read by a shell, the part after
  // the semicolon would create x.
  std::string name = "a b;touch " + folder.file("x");
  std::strcpy(browse_file_name, name.c_str());
  browse_selected_file();
  EXPECT_EQ(folder.read("args"), "1|" + name + "|");
  EXPECT_NE(access(folder.file("x").c_str(), F_OK), 0) << "nothing was run by a shell";
  EXPECT_EQ(link_is_open, 1);
  seams().runner = &fakes.runner;
}

TEST(ProgramRunsPosixTest, AMissingOrUnrunnableViewerSaysWhyAndTheLinkComesBack) {
  TempFolder folder;
  // Written without the execute bit, which gives the third case its "Permission denied".
  folder.write("not-a-program", "plain text\n");
  const struct {
    std::string viewer;
    std::string message;
  } cases[] = {
      {"/nonexistent/viewer",
       "Can't run the viewer (/nonexistent/viewer):\x1b[13;12HNo such file or directory."},
      {"no-such-viewer-on-path -R",
       "Can't run the viewer (no-such-viewer-on-path):\x1b[13;12HNo such file or directory."},
      {folder.file("not-a-program"),
       "Can't run the viewer (" + folder.file("not-a-program") + "):\x1b[13;12HPermission denied."},
  };
  for (const auto& c : cases) {
    FakeSeams fakes;
    seams().runner = make_posix_program_runner();
    ScopedEnvironment viewer("VOK_BROWSE", c.viewer.c_str());
    link_open();
    evm_received(fakes);
    fakes.console.clear();
    fakes.keys.type(" ");
    browse_documentation();
    // One open is the test's own link_open, the other follows the failed run.
    EXPECT_EQ(fakes.opens, 2) << c.viewer;
    EXPECT_EQ(evm_received(fakes), "\r") << c.viewer;
    EXPECT_NE(fakes.console.text().find("\x1b[12;12H" + c.message), std::string::npos)
        << fakes.console.text();
    EXPECT_EQ(fakes.keys.left(), 0u) << "the message waited for a key: " << c.viewer;
    seams().runner = &fakes.runner;
  }
}

TEST(ProgramRunsPosixTest, AProgramEndedByASignalRanAllTheSame) {
  FakeSeams fakes;  // the console the runner flushes
  // The shell signals itself: SIGTERM is 15, so the status is 143, and started still holds.
  ProgramRun run = make_posix_program_runner()->run("sh", {"-c", "kill -TERM $$"});
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.status, 128 + 15);
  run = make_posix_program_runner()->run("sh", {"-c", "exit 3"});
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.status, 3);
}

}  // namespace
