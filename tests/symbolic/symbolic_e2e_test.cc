// The real program in symbolic mode, driven as a user and an EVM would.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/mode_steps.h"
#include "support/temp_folder.h"

namespace {

// A working folder with a symbol file, and a session started in it.
struct SymbolicSession {
  explicit SymbolicSession(const std::string& symbols = "START 0100\nData 80\n") {
    folder.write("t.sym", symbols);
  }
  // Starts vok in the folder with these additions to its environment.
  void start(std::map<std::string, std::string> environment = {}) {
    VokOptions options;
    options.working_directory = folder.path();
    options.environment = std::move(environment);
    vok = std::make_unique<VokSession>(options);
  }
  // Starts vok and waits for the symbolic help screen and the link's opening bytes.
  ::testing::AssertionResult ready(std::map<std::string, std::string> environment = {}) {
    start(std::move(environment));
    if (!vok->wait_for_text(kSymbolicModeHelpLine))
      return ::testing::AssertionFailure() << "no help";
    if (!vok->wait_for_evm("\r\r\n")) return ::testing::AssertionFailure() << "no CR, CR LF";
    vok->clear_evm_received();
    return ::testing::AssertionSuccess();
  }
  // A shell script in the working folder; returns its path.
  std::string script(const std::string& name, const std::string& body) {
    folder.write(name, "#!/bin/sh\n" + body);
    chmod(folder.file(name).c_str(), 0755);
    return folder.file(name);
  }
  TempFolder folder;
  std::unique_ptr<VokSession> vok;
};

TEST(SymbolicEndToEnd, AsmResolvesTheSymbolAndRunsTheDialogue) {
  SymbolicSession s;
  ASSERT_TRUE(s.ready());
  s.vok->type("asm start+10\r");
  ASSERT_TRUE(s.vok->wait_for_evm("asm 0110\r\n"));
  s.vok->evm_send("\r\n0110 00       BRSET 0,$00,$0113 >");
  ASSERT_TRUE(s.vok->wait_for_text("BRSET 0,$00,$0113 $"));
  s.vok->type(".");
  ASSERT_TRUE(s.vok->wait_for_evm("asm 0110\r\n.\r\n"));
  EXPECT_EQ(s.vok->evm_received(), "asm 0110\r\n.\r\n");
}

TEST(SymbolicEndToEnd, IllegalReplyEndsTheDialogue) {
  SymbolicSession s;
  ASSERT_TRUE(s.ready());
  s.vok->type("mm data\r");
  ASSERT_TRUE(s.vok->wait_for_evm("mm 0080\r\n"));
  s.vok->evm_send("\r\n0080 00 >");
  s.vok->type("zz\r");
  ASSERT_TRUE(s.vok->wait_for_evm("mm 0080\r\nzz\r"));
  s.vok->evm_send("\r\nILLEGAL OPERAND\r\n>");
  ASSERT_TRUE(s.vok->wait_for_evm("zz\r\r\n")) << "the dispatcher's CR LF after the dialogue";
  s.vok->type("g 1\r");  // symbolic mode again: the line is parsed on the PC
  ASSERT_TRUE(s.vok->wait_for_evm("g 0001\r\n\r\n"));
}

TEST(SymbolicEndToEnd, ScreenShowsTheLinePromptsAsDollarAndMessages) {
  SymbolicSession s;
  ASSERT_TRUE(s.ready());
  s.vok->evm_send("\r\n>");
  ASSERT_TRUE(s.vok->wait_for_text("$"));
  s.vok->type("x1\r");
  ASSERT_TRUE(s.vok->wait_for_text("Illegal Command (x1)."));
  s.vok->type("g 12");
  s.vok->type("\x7f");
  s.vok->type("3\r");
  ASSERT_TRUE(s.vok->wait_for_evm("g 0013\r\n\r\n"));
  s.vok->type("g nowhere\r");
  ASSERT_TRUE(s.vok->wait_for_text("Symbol (nowhere) not in symbol table.  -- Strike any key."));
  s.vok->type(" ");
  s.vok->type("bulk\r");
  ASSERT_TRUE(s.vok->wait_for_text("in symbolic mode.  Use native mode."));
}

TEST(SymbolicEndToEnd, CntlXEndsAtOnceAndCntlNGoesToNativeAndBack) {
  SymbolicSession s;
  ASSERT_TRUE(s.ready());
  s.vok->type("\x0e");
  ASSERT_TRUE(s.vok->wait_for_text(kNativeModeHelpLine));
  s.vok->type("\x0e");
  ASSERT_TRUE(s.vok->wait_for_text(kSymbolicModeHelpLine));
  s.vok->type("g 5\r");
  ASSERT_TRUE(s.vok->wait_for_evm("g 0005\r\n\r\n")) << "symbolic mode parses the line again";
  s.vok->type("\x18");
  EXPECT_EQ(s.vok->wait_exit(), 0);
}

TEST(SymbolicEndToEnd, ShellReturnsWithTheLinkReopenedAndTheSymbolsReloaded) {
  SymbolicSession s("START 0100\n");
  std::string shell = s.script("shell", "echo 'LATER 0200' >> t.sym\nexit 0\n");
  ASSERT_TRUE(s.ready({{"VOK_SHELL", shell}}));
  s.vok->type("\x04");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\n")) << "the reopened link's CR, then CR LF";
  ASSERT_TRUE(s.vok->wait_for_text(kSymbolicModeHelpLine));
  s.vok->clear_evm_received();
  s.vok->type("g later\r");
  ASSERT_TRUE(s.vok->wait_for_evm("g 0200\r\n\r\n"));
}

TEST(SymbolicEndToEnd, ViewerGetsTheBrowseFileAndTheDocumentation) {
  SymbolicSession s;
  std::string viewer = s.script("viewer", "printf '%s\\n' \"$@\" >> viewed\n");
  ASSERT_TRUE(s.ready({{"VOK_BROWSE", viewer}}));
  s.vok->type("\x02");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\n"));
  s.vok->type("\x08");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\n\r\r\n"));
  EXPECT_EQ(s.folder.read("viewed"), "t.sym\nvok.doc\n");
}

TEST(SymbolicEndToEnd, WithNoViewerCntlBReturnsAtOnce) {
  SymbolicSession s("START 0100\n");
  ASSERT_TRUE(s.ready({{"VOK_BROWSE", "/nonexistent/viewer"}}));
  s.vok->type("\x02");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\n"));
  s.vok->type("g start\r");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\ng 0100\r\n\r\n"));
}

}  // namespace
