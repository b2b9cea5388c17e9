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
#include "terminal/program_runs.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

namespace {

// The real runner: the name reaches a viewer as one argument and no shell sees it.
TEST(ProgramRunsPosixTest, AFileNameIsOneArgumentAndRunsNothing) {
  TempFolder folder;
  folder.write("viewer", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n");
  ASSERT_EQ(chmod(folder.file("viewer").c_str(), 0755), 0);
  FakeSeams fakes;
  ProgramRunner* posix = make_posix_program_runner();
  seams().runner = posix;
  ScopedEnvironment viewer("VOK_BROWSE", folder.file("viewer").c_str());
  link_open();
  std::string name = "a b;touch " + folder.file("x");
  std::strcpy(browse_file_name, name.c_str());
  browse_selected_file();
  EXPECT_EQ(folder.read("args"), "1|" + name + "|");
  EXPECT_NE(access(folder.file("x").c_str(), F_OK), 0) << "nothing was run by a shell";
  EXPECT_EQ(link_is_open, 1);
  seams().runner = &fakes.runner;
}

TEST(ProgramRunsPosixTest, AMissingViewerReturnsAtOnceWithTheLinkReopened) {
  FakeSeams fakes;
  seams().runner = make_posix_program_runner();
  ScopedEnvironment viewer("VOK_BROWSE", "/nonexistent/viewer");
  link_open();
  evm_received(fakes);
  fakes.console.clear();
  browse_documentation();
  EXPECT_EQ(fakes.opens, 2);
  EXPECT_EQ(evm_received(fakes), "\r");
  EXPECT_EQ(fakes.console.text(), "");
  seams().runner = &fakes.runner;
}

}  // namespace
