#include "terminal/program_runs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/program_runner.h"
#include "platform/seams.h"
#include "support/fake_seams.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "symbolic/expression.h"
#include "symbolic/symbolic_run.h"
#include "symbols/symbol_file.h"
#include "symbols/symbol_table.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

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

const char kNoMemory[] = "\x1b[2J\x1b[4;4H\x1b[12;12HNot enough memory to run DOS Command.";

TEST(ProgramRunsTableTest, ShellRunsWithTheLinkClosedAndReopensIt) {
  const struct {
    int result;
    std::string screen;
    const char* why;
  } cases[] = {
      {0, "\x1b[2J\x1b[4;4H", "a shell that ends well leaves the cleared screen"},
      {1, std::string("\x1b[2J\x1b[4;4H") + kNoMemory, "a non-zero exit status"},
      {-1, std::string("\x1b[2J\x1b[4;4H") + kNoMemory, "a shell that could not be started"},
  };
  for (const auto& c : cases) {
    FakeSeams local;
    ScopedEnvironment shell_here{"VOK_SHELL", "the-shell"};
    link_open();
    local.console.clear();
    local.runner.result = c.result;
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
  fakes.runner.result = -1;  // no viewer: nothing shown, the link still comes back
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
