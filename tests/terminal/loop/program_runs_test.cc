#include "terminal/loop/program_runs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/program_runner.h"
#include "platform/seams.h"
#include "support/fake_seams.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "symbolic/parsing/expression.h"
#include "symbolic/symbolic_run.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

struct ProgramRunsTest : ::testing::Test {
  ProgramRunsTest() {
    link_open();
    evm_received(fakes);
    fakes.device()->sent().clear();
    fakes.console.clear();
  }
  FakeSeams fakes;
  ScopedEnvironment shell{"VOK_SHELL", "the-shell"};
  ScopedEnvironment viewer{"VOK_BROWSE", "the-viewer"};
};

TEST(ProgramRunsTableTest, ShellRunsWithTheLinkClosedAndSaysOnlyWhenItCouldNotStart) {
  const std::string kCleared = "\x1b[2J\x1b[4;4H";
  const struct {
    ProgramRun result;
    std::string screen;
    int keys_taken;
    const char* why;
  } cases[] = {
      {{true, 0, 0}, kCleared, 0, "a shell that ends well leaves the cleared screen"},
      {{true, 0, 1}, kCleared, 0, "its last command failed: no failure of vok's"},
      {{true, 0, 128 + 9}, kCleared, 0, "ended by a signal: it ran all the same"},
      {{false, ENOENT, 0},
       kCleared + kCleared +
           "\x1b[12;12HCan't run the shell (the-shell):\x1b[13;12HNo such file or directory."
           "\n\nStrike any key when ready\n",
       1,
       "a shell that could not be started: the program, the reason, a key"},
  };
  for (const auto& c : cases) {
    FakeSeams local;
    ScopedEnvironment shell_here{"VOK_SHELL", "the-shell"};
    link_open();
    local.console.clear();
    local.runner.result = c.result;
    local.keys.type("  ");  // one for a message, one for the missing symbol file
    shell_to_dos();
    ASSERT_EQ(local.runner.calls.size(), 1u) << c.why;
    EXPECT_EQ(local.runner.calls[0].program, "the-shell") << c.why;
    EXPECT_TRUE(local.runner.calls[0].arguments.empty()) << c.why;
    EXPECT_FALSE(local.runner.calls[0].link_was_open) << c.why;
    EXPECT_EQ(local.opens, 2) << c.why;
    EXPECT_EQ(link_is_open, 1) << c.why;
    EXPECT_EQ(evm_received(local), "\r") << "the reopened link's CR: " << c.why;
    // The symbol file t.sym is missing here: its failure screen follows.
    EXPECT_EQ(local.console.text().substr(0, c.screen.size()), c.screen) << c.why;
    EXPECT_EQ(local.keys.left(), 1u - c.keys_taken) << c.why;
  }
}

TEST(ProgramRunsTableTest, ShellAndViewerVariablesAreSplitIntoProgramAndOptions) {
  const struct {
    const char* shell;
    const char* viewer;
    std::vector<std::string> shell_run;  // program, then the arguments after it
    std::vector<std::string> viewer_run;
    const char* why;
  } cases[] = {
      {"bash --norc -i",
       "less -R",
       {"bash", "--norc", "-i"},
       {"less", "-R", "my notes.txt"},
       "options after the program; the file name stays one argument"},
      {"  sh\t-x  ", "more", {"sh", "-x"}, {"more", "my notes.txt"}, "blanks and tabs"},
      {"sh -c 'a b'",
       "less '-R'",
       {"sh", "-c", "'a", "b'"},
       {"less", "'-R'", "my notes.txt"},
       "no quoting and no expansion, as a shell splits a variable's value"},
  };
  for (const auto& c : cases) {
    FakeSeams local;
    ScopedEnvironment shell_here{"VOK_SHELL", c.shell};
    ScopedEnvironment viewer_here{"VOK_BROWSE", c.viewer};
    TempFolder folder;
    std::strcpy(symbol_file_name, folder.write("t.sym", "START 0100\n").c_str());
    link_open();
    shell_to_dos();
    view_file("my notes.txt");
    ASSERT_EQ(local.runner.calls.size(), 2u) << c.why;
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> run = {local.runner.calls[i].program};
      run.insert(run.end(), local.runner.calls[i].arguments.begin(),
                 local.runner.calls[i].arguments.end());
      EXPECT_EQ(run, i == 0 ? c.shell_run : c.viewer_run) << c.why;
    }
  }
}

TEST_F(ProgramRunsTest, ShellReloadsTheSymbolsAsTheFileNowIs) {
  TempFolder folder;
  std::strcpy(symbol_file_name, folder.file("t.sym").c_str());
  ASSERT_EQ(symbol_table, nullptr);
  fakes.runner.during = [&] { folder.write("t.sym", "START 0100\nLoop  01A4  comment\n"); };
  shell_to_dos();
  char text[] = "loop+1";
  char out[kAddressTextSize];
  char error[kErrorTextSize];
  ASSERT_EQ(resolve_expression(text, out, error), 1) << error;
  EXPECT_STREQ(out, "01A5");
}

TEST_F(ProgramRunsTest, ShellWithTheSymbolFileGoneShowsItsScreen) {
  std::strcpy(symbol_file_name, "/nonexistent/t.sym");
  fakes.keys.type(" ");
  shell_to_dos();
  EXPECT_NE(fakes.console.text().find("Symbol File (/nonexistent/t.sym) not found."),
            std::string::npos);
  EXPECT_EQ(fakes.keys.left(), 0u) << "its key prompt came";
  EXPECT_EQ(symbol_table, nullptr);
}

struct BrowseCase {
  std::string name;
  bool runs;
  const char* why;
};

TEST(ProgramRunsTableTest, BrowseRunsTheViewerOnTheBrowseFileOrSaysWhy) {
  const BrowseCase cases[] = {
      {"t.sym", true, "the default file"},
      {"a b;touch x", true, "blanks and ';' stay inside the one argument"},
      {"", false, "no name"},
      {"\x1bxyz", false, "a name that starts with ESC"},
      {" xyz", false, "a name that starts with a blank"},
  };
  for (const BrowseCase& c : cases) {
    FakeSeams local;
    ScopedEnvironment viewer_here{"VOK_BROWSE", "the-viewer"};
    link_open();
    evm_received(local);
    local.console.clear();
    std::strcpy(browse_file_name, c.name.c_str());
    local.keys.type(" ");
    browse_selected_file();
    EXPECT_EQ(local.opens, 2) << "closed and opened again either way: " << c.why;
    EXPECT_EQ(evm_received(local), "\r") << "the reopened line gets its CR: " << c.why;
    if (c.runs) {
      ASSERT_EQ(local.runner.calls.size(), 1u) << c.why;
      EXPECT_EQ(local.runner.calls[0].program, "the-viewer");
      EXPECT_EQ(local.runner.calls[0].arguments, std::vector<std::string>{c.name}) << c.why;
      EXPECT_FALSE(local.runner.calls[0].link_was_open) << c.why;
      EXPECT_EQ(local.console.text(), "") << c.why;
      EXPECT_EQ(local.keys.left(), 1u) << "no key prompt: " << c.why;
    } else {
      EXPECT_TRUE(local.runner.calls.empty()) << c.why;
      EXPECT_EQ(local.console.text(),
                "\x1b[2J\x1b[4;4H\x1b[6;4HBrowse File Name not specified."
                "\n\nStrike any key when ready\n")
          << c.why;
      EXPECT_EQ(local.keys.left(), 0u) << c.why;
    }
  }
}

TEST_F(ProgramRunsTest, DocumentationGoesToTheViewerUnchecked) {
  fakes.runner.result.status = 1;  // the viewer's own complaint is its own business
  browse_documentation();
  ASSERT_EQ(fakes.runner.calls.size(), 1u);
  EXPECT_EQ(fakes.runner.calls[0].program, "the-viewer");
  EXPECT_EQ(fakes.runner.calls[0].arguments, std::vector<std::string>{"vok.doc"});
  EXPECT_FALSE(fakes.runner.calls[0].link_was_open);
  EXPECT_EQ(fakes.opens, 2);
  EXPECT_EQ(evm_received(fakes), "\r");
  EXPECT_EQ(fakes.console.text(), "");
}

TEST_F(ProgramRunsTest, ViewFileRunsTheViewerAndSendsCrLf) {
  view_file("listing.lst");
  ASSERT_EQ(fakes.runner.calls.size(), 1u);
  EXPECT_EQ(fakes.runner.calls[0].arguments, std::vector<std::string>{"listing.lst"});
  EXPECT_FALSE(fakes.runner.calls[0].link_was_open);
  EXPECT_EQ(fakes.opens, 2);
  EXPECT_EQ(evm_received(fakes), "\r\r\n");
}

TEST_F(ProgramRunsTest, ViewFileWithAnEmptyNameTouchesNothing) {
  view_file("");
  EXPECT_TRUE(fakes.runner.calls.empty());
  EXPECT_EQ(fakes.opens, 1);
  EXPECT_EQ(evm_received(fakes), "");
  EXPECT_EQ(fakes.console.text(), "");
}

}  // namespace
