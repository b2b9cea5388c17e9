// The real program in symbolic mode, driven as a user and an EVM would.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/mode_steps.h"
#include "support/temp_folder.h"

namespace {

// True when process pid holds a descriptor open on path.
bool holds_open(pid_t pid, const std::string& path) {
  // Linux lists each open descriptor of a process here as a symbolic link to what it is open on,
  // so a descriptor vok holds can be seen from outside it.
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  // With the error_code form, a folder that can't be opened, as when the process has gone, gives
  // an empty loop and so false instead of an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // A descriptor may be closed between the listing and this read; the link then reads as an
    // empty path, which matches no real one, and the search goes on.
    std::error_code gone;
    if (std::filesystem::read_symlink(entry.path(), gone) == path) return true;
  }
  return false;
}

// A working folder with a symbol file, and a session started in it.
struct SymbolicSession {
  // Addresses are hexadecimal. The tests type these names in lower case, so they also rely on a
  // lookup that ignores case: "mm data" must go out as "mm 0080".
  explicit SymbolicSession(const std::string& symbols = "START 0100\nData 80\n") {
    folder.write("t.sym", symbols);
  }
  // Set these before start() or ready(), which hand them to the new session; a later change does
  // not reach a running vok.
  std::vector<std::string> arguments;  // vok's command line
  // Starts vok in the folder with these additions to its environment.
  void start(std::map<std::string, std::string> environment = {}) {
    VokOptions options;
    options.working_directory = folder.path();
    options.environment = std::move(environment);
    options.arguments = arguments;
    vok = std::make_unique<VokSession>(options);
  }
  // Starts vok and waits for the symbolic help screen and the link's opening bytes.
  ::testing::AssertionResult ready(std::map<std::string, std::string> environment = {}) {
    start(std::move(environment));
    if (!vok->wait_for_text(kSymbolicModeHelpLine))
      return ::testing::AssertionFailure() << "no help";
    if (!vok->wait_for_evm("\r\r\n")) return ::testing::AssertionFailure() << "no CR, CR LF";
    // Dropping the opening bytes lets a test compare what the EVM received from its own first key
    // on, and makes a later CR, CR LF proof that the link was opened again.
    vok->clear_evm_received();
    return ::testing::AssertionSuccess();
  }
  // A shell script in the working folder; returns its path.
  std::string script(const std::string& name, const std::string& body) {
    folder.write(name, "#!/bin/sh\n" + body);
    // The execute bits let the file be run directly as a program; its first line names sh as the
    // interpreter.
    chmod(folder.file(name).c_str(), 0755);
    return folder.file(name);
  }
  // Declared before vok because members are destroyed in reverse order: the session goes first,
  // while its working folder still exists.
  TempFolder folder;
  std::unique_ptr<VokSession> vok;
};

TEST(SymbolicEndToEnd, AsmResolvesTheSymbolAndRunsTheDialogue) {
  SymbolicSession s;
  s.arguments = {"--sym"};
  ASSERT_TRUE(s.ready());
  s.vok->type("asm start+10\r");
  // The offset is hexadecimal too: 0100 + 10 = 0110. The EVM gets the plain address, never the
  // symbol.
  ASSERT_TRUE(s.vok->wait_for_evm("asm 0110\r\n"));
  s.vok->evm_send("\r\n0110 00       BRSET 0,$00,$0113 >");
  ASSERT_TRUE(s.vok->wait_for_text("0110 <start+0010> 00       BRSET 0,$00,$0113 <start+0013> $"))
      << "symbols beside the address and the branch target";
  // No Enter is typed: the '.' alone ends the dialogue, and the CR LF behind it on the line is
  // added by vok.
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
  // Inside the dialogue Enter goes out as a bare CR, while a line parsed on the PC ends in CR LF.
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
  // 0x7F rubs out the 2, so the 3 typed next makes the line "g 13", sent as 0013.
  s.vok->type("\x7f");
  s.vok->type("3\r");
  ASSERT_TRUE(s.vok->wait_for_evm("g 0013\r\n\r\n"));
  s.vok->type("g nowhere\r");
  ASSERT_TRUE(s.vok->wait_for_text("Symbol (nowhere) not in symbol table.  -- Strike any key."));
  // The message takes this key, so the next line starts at "bulk" with no blank before it.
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
  // The symbol is added to the file while the shell runs, so "g later" can resolve only if vok
  // reads the file again afterwards.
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
  // Each argument goes on a line of its own, and appending keeps the first run's record when the
  // second key starts the viewer again.
  std::string viewer = s.script("viewer", "printf '%s\\n' \"$@\" >> viewed\n");
  ASSERT_TRUE(s.ready({{"VOK_BROWSE", viewer}}));
  s.vok->type("\x02");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\n"));
  s.vok->type("\x08");
  // Waiting for the second reopening means both viewer runs are over before their record is read.
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\n\r\r\n"));
  EXPECT_EQ(s.folder.read("viewed"), "t.sym\nvok.doc\n");
}

TEST(SymbolicEndToEnd, WithNoViewerCntlBSaysSoUntilAKey) {
  SymbolicSession s("START 0100\n");
  ASSERT_TRUE(s.ready({{"VOK_BROWSE", "/nonexistent/viewer -R"}}));
  // Seeing the descriptor here first gives the later check its meaning: a path that never matched
  // would also pass as a closed link.
  EXPECT_TRUE(holds_open(s.vok->pid(), s.vok->evm().slave_path())) << "the link is open";
  s.vok->type("\x02");
  ASSERT_TRUE(s.vok->wait_for_text("Can't run the viewer (/nonexistent/viewer):"));
  ASSERT_TRUE(s.vok->wait_for_text("Strike any key"));
  // The message waits for its key with the link closed: vok holds no descriptor of it.
  EXPECT_FALSE(holds_open(s.vok->pid(), s.vok->evm().slave_path()))
      << "the link stays closed until the key";
  EXPECT_EQ(s.vok->evm_received(), "") << "the link stays closed until the key";
  s.vok->type(" ");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\n"));
  s.vok->type("g start\r");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\ng 0100\r\n\r\n"));
  // rfind from position 0 is a prefix test: these bytes must come first, though more may follow.
  EXPECT_EQ(s.vok->evm_received().rfind("\r\r\ng 0100\r\n\r\n", 0), 0u)
      << "nothing went on the line before the reopened link's CR, CR LF: "
      << ::testing::PrintToString(s.vok->evm_received());
}

TEST(SymbolicEndToEnd, APagerWithOptionsGetsThemBeforeTheFileName) {
  SymbolicSession s;
  std::string viewer = s.script("viewer", "printf '%s|' \"$#\" \"$@\" > args\n");
  // The two blanks before -X must not yield an empty argument, while the blank inside "my notes"
  // must not split the name: hence a count of 3.
  ASSERT_TRUE(s.ready({{"PAGER", viewer + " -R  -X"}}));
  s.vok->type("b my notes\r");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\r\n"));
  EXPECT_EQ(s.folder.read("args"), "3|-R|-X|my notes|");
}

TEST(SymbolicEndToEnd, TheRealLessWithOptionsShowsTheBrowseFile) {
  SymbolicSession s;
  s.folder.write("notes.txt", "first line of the notes\n");
  s.start({{"PAGER", "less -R"}, {"VOK_BROWSE", ""}});
  ASSERT_TRUE(s.vok->wait_for_text(kSymbolicModeHelpLine));
  s.vok->type("b notes.txt\r");
  ASSERT_TRUE(s.vok->wait_for_text("first line of the notes")) << s.vok->screen_text();
  s.vok->type("q");
  ASSERT_TRUE(s.vok->wait_until([&] {
    // The opening CR, CR LF fills positions 0 to 2, as start() clears nothing, so a search from 3
    // finds only the one sent after less.
    return s.vok->evm_received().find("\r\r\n", 3) != std::string::npos;
  })) << "the link came back after less";
  EXPECT_EQ(s.vok->screen_text().find("Can't run"), std::string::npos);
}

TEST(SymbolicEndToEnd, AShellWhoseLastCommandFailedIsNoFailure) {
  SymbolicSession s;
  ASSERT_TRUE(s.ready({{"VOK_SHELL", "false"}}));
  // The first help screen is already in the output; searching from this mark finds only what is
  // written after the shell was asked for.
  size_t before = s.vok->output().size();
  s.vok->type("\x04");
  ASSERT_TRUE(s.vok->wait_until([&] {
    // Waiting for the new help screen first makes the checks below sound: a message would by then
    // have been written ahead of it.
    return s.vok->output().find("CNTL_X Exits This Program.", before) != std::string::npos;
  })) << "the help screen is drawn again at once";
  // A message would have stood before the help screen, waiting for a key.
  EXPECT_EQ(s.vok->output().find("Not enough memory", before), std::string::npos);
  EXPECT_EQ(s.vok->output().find("Can't run", before), std::string::npos);
  EXPECT_EQ(s.vok->output().find("Strike any key", before), std::string::npos);
}

TEST(SymbolicEndToEnd, AShellThatCannotStartSaysWhichAndWhyUntilAKey) {
  SymbolicSession s;
  ASSERT_TRUE(s.ready({{"VOK_SHELL", "/nonexistent/sh -i"}}));
  size_t before = s.vok->output().size();
  s.vok->type("\x04");
  ASSERT_TRUE(s.vok->wait_for_text("Can't run the shell (/nonexistent/sh):"));
  ASSERT_TRUE(s.vok->wait_for_text("Strike any key"));
  EXPECT_EQ(s.vok->output().find("CNTL_X Exits This Program.", before), std::string::npos)
      << "the message stays until a key";
  // The key the message waits for is one the command line would show: when the message
  // takes it, the help screen comes after it, once, and the key is on no command line.
  const size_t message_at = s.vok->output().size();
  s.vok->type("x");
  ASSERT_TRUE(s.vok->wait_for_text(kSymbolicModeHelpLine));
  // With no board to prompt, what vok writes shows the line (the screen wraps it).
  s.vok->type("toh 1\r");
  ASSERT_TRUE(s.vok->wait_until([&] {
    return s.vok->output().find("toh 1 = 0000:0001", message_at) != std::string::npos;
  })) << s.vok->screen_text();
  const std::string after = s.vok->output().substr(before);
  // First and last occurrence at the same place means there is exactly one.
  EXPECT_EQ(after.find("CNTL_X Exits This Program."), after.rfind("CNTL_X Exits This Program."))
      << "one help screen";
  EXPECT_GE(s.vok->output().find("CNTL_X Exits This Program.", before), message_at)
      << "the message stays until a key";
  // Had the key slipped through to the command line, the x would stand before the next command and
  // be echoed as "xtoh 1".
  EXPECT_EQ(after.find("xtoh"), std::string::npos) << "the message took the key";
}

}  // namespace
