// What a CI job gets from the arguments of vok --batch and from a download the board
// does not take: every file named runs, a fault of the arguments or of a file ends with
// status 2 before a byte reaches the board, a refused download fails its line, and the
// JUnit report names files as they are named, as junitparser and xmllint read it.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/batch_board.h"
#include "support/detached_process.h"
#include "support/e2e_harness.h"
#include "support/example_files.h"
#include "support/shell_command.h"
#include "support/srecords.h"
#include "support/temp_folder.h"

namespace {

// The suites and cases of a report as junitparser (Debian's, under /usr/bin/python3)
// reads them: "suite NAME" and "case CLASSNAME FILE failed|passed" lines.
std::string as_junitparser_reads(const std::string& path) {
  const std::string script =
      "import sys\n"
      "from junitparser import JUnitXml, TestSuite, Failure\n"
      "xml = JUnitXml.fromfile(sys.argv[1])\n"
      "suites = [xml] if isinstance(xml, TestSuite) else list(xml)\n"
      "for s in suites:\n"
      "    print('suite %s' % s.name)\n"
      "    for c in s:\n"
      "        failed = any(isinstance(r, Failure) for r in c.result)\n"
      "        print('case %s %s %s' % (c.classname, c._elem.get('file'),\n"
      "                                 'failed' if failed else 'passed'))\n";
  TempFolder scratch;
  scratch.write("read.py", script);
  int status = 0;
  return run_shell_command(
      "PYTHONIOENCODING=utf-8 /usr/bin/python3 " + scratch.file("read.py") + " '" + path + "'",
      &status);
}

// The bytes that reached the pseudo-terminal's far side so far.
std::string bytes_sent_to(const PseudoTerminal& line) {
  std::string seen;
  for (;;) {
    struct pollfd ready = {line.master(), POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return seen;
    char buffer[256];
    const ssize_t n = read(line.master(), buffer, sizeof buffer);
    if (n <= 0) return seen;
    seen.append(buffer, static_cast<size_t>(n));
  }
}

TEST(BatchArguments, EveryFileNamedRunsWithThePortFromTheEnvironment) {
  BatchBoard b;
  ASSERT_TRUE(b.board.ready());
  b.folder.write("a.vok", "rd\n!expect PC=0100\n");
  b.folder.write("b.vok", "!timeout 300\nrd\n!expect PC=0200\n");
  DetachedOptions o;
  o.arguments = {"--junit", "r.xml", "--batch", "a.vok", "b.vok"};
  o.environment["VOK_COM1"] = b.board.link();
  o.working_directory = b.folder.path();
  DetachedProcess vok(o);
  EXPECT_EQ(vok.wait_exit(), 1) << "b.vok failed\n" << vok.err();
  EXPECT_EQ(last_line(vok.err()), "a.vok b.vok: 5 of 5 lines run; 1 failed: b.vok:3.");
  EXPECT_EQ(as_junitparser_reads(b.folder.file("r.xml")),
            "suite a.vok\ncase a.vok a.vok passed\nsuite b.vok\ncase b.vok b.vok failed\n");
}

// Each fault is told on standard error, and the board's line stays untouched.
TEST(BatchArguments, AFaultOfTheArgumentsOrOfAFileIsStatusTwoBeforeAnythingIsSent) {
  TempFolder folder;
  folder.write("a.vok", "rd\n");
  folder.write("empty.vok", "");
  folder.write("comments.vok", "# only a comment\n\n   # and another\n");
  ASSERT_EQ(mkdir(folder.file("reports").c_str(), 0755), 0);
  PseudoTerminal line;
  line.hold_slave_raw();
  struct Case {
    std::vector<std::string> arguments;
    std::string said;  // standard error's first line
  };
  const Case cases[] = {
      {{"--batch", "a.vok", "nosuchdev"},
       "vok: 'nosuchdev' is no batch file (no such file) and no device (neither ./nosuchdev nor "
       "/dev/nosuchdev is one)"},
      {{"--batch", "empty.vok"},
       "vok: empty.vok: no command line or directive in the file, so nothing to run"},
      {{"--batch", "comments.vok"},
       "vok: comments.vok: no command line or directive in the file, so nothing to run"},
      {{"--batch", "-"}, "vok: stdin: no command line or directive in the file, so nothing to run"},
      {{"--junit", "missing/r.xml", "--batch", "a.vok"},
       "vok: the JUnit report 'missing/r.xml' cannot be written: No such file or directory"},
      {{"--junit", "reports", "--batch", "a.vok"},
       "vok: the JUnit report 'reports' cannot be written: it is a folder"},
  };
  for (const Case& c : cases) {
    DetachedOptions o;
    o.arguments = c.arguments;
    o.environment["VOK_COM1"] = line.slave_path();
    o.working_directory = folder.path();
    DetachedProcess vok(o);
    EXPECT_EQ(vok.wait_exit(), 2) << c.said;
    EXPECT_EQ(vok.err().substr(0, vok.err().find('\n')), c.said) << vok.err();
    EXPECT_EQ(vok.out(), "") << c.said;
    EXPECT_EQ(bytes_sent_to(line), "") << c.said << ": nothing reached the board";
  }
}

// One record with a wrong checksum, then S9: the board answers its load error after the
// whole file has gone, and the line fails quoting it; a good file still holds.
TEST(BatchArguments, ADownloadTheBoardRefusesFailsItsLineAndAGoodOneHolds) {
  BatchBoard b({"--baud", "9600"});
  ASSERT_TRUE(b.board.ready());
  const uint8_t data[] = {0x9C, 0xAE, 0x04, 0xD6};
  b.folder.write("badcs.mot", srecord_line('1', 0x0100, data, sizeof data, 1) +
                                  srecord_line('9', 0x0100, nullptr, 0));
  b.folder.write("bad.vok", "!download badcs.mot\nrd\n");
  b.folder.write("good.vok", "!download\n!expect-not LOAD ERROR\nrd\n!expect PC=0100\n");
  {
    DetachedProcess vok(b.run({"bad.vok"}));
    EXPECT_EQ(vok.wait_exit(), 1) << vok.err();
    EXPECT_NE(vok.err().find("bad.vok:1: the board did not take the file: it answered \"LOAD "
                             "ERROR - RETRY\", which ends:\n"),
              std::string::npos)
        << vok.err();
    EXPECT_EQ(last_line(vok.err()), "bad.vok: 1 of 2 lines run; 1 failed: bad.vok:1.");
    EXPECT_NE(vok.out().find("\nDownload refused by the EVM (LOAD ERROR - RETRY): 30 of 30 bytes"),
              std::string::npos)
        << vok.out();
  }
  DetachedProcess vok(b.run({"good.vok"}));
  EXPECT_EQ(vok.wait_exit(60000), 0) << vok.err();
  EXPECT_NE(vok.out().find("\nDownload ended at the end of the file: "), std::string::npos)
      << vok.out();
}

// A file that ends before its S9 leaves the board in its load: no prompt comes.
TEST(BatchArguments, ADownloadWithNoPromptAfterItFailsWithinTheTimeOut) {
  BatchBoard b({"--baud", "9600"});
  ASSERT_TRUE(b.board.ready());
  const uint8_t data[] = {0x9C, 0xAE, 0x04, 0xD6};
  b.folder.write("nos9.mot", srecord_line('1', 0x0100, data, sizeof data));
  b.folder.write("n.vok", "!timeout 500\n!download nos9.mot\n");
  DetachedProcess vok(b.run({"n.vok"}));
  EXPECT_EQ(vok.wait_exit(), 1) << vok.err();
  EXPECT_NE(vok.err().find("n.vok:2: the board did not take the file: no prompt came after it "
                           "within 500 ms"),
            std::string::npos)
      << vok.err();
  EXPECT_NE(vok.out().find("\nDownload sent, but the EVM did not prompt after it: "),
            std::string::npos)
      << vok.out();
}

TEST(BatchArguments, AReportNamesAFileOfNonAsciiLettersAsItIsNamed) {
  BatchBoard b;
  ASSERT_TRUE(b.board.ready());
  const std::string name =
      "pr\xC3\xBC"
      "fung.vok";
  b.folder.write(name,
                 "!timeout 300\nrd\n!expect PC=0100\nrd\n!expect gr\xC3\xB6\xC3\x9F"
                 "e\n");
  DetachedProcess vok(b.run({name}, {"--junit", "r.xml"}));
  EXPECT_EQ(vok.wait_exit(), 1) << vok.err();
  EXPECT_EQ(as_junitparser_reads(b.folder.file("r.xml")), "suite " + name + "\ncase " + name + " " +
                                                              name + " passed\ncase " + name + " " +
                                                              name + " failed\n");
  int status = 0;
  const std::string read = run_shell_command(
      "xmllint --xpath 'string(//testcase[2]/@file)' " + b.folder.file("r.xml"), &status);
  EXPECT_EQ(status, 0) << read;
  EXPECT_EQ(read, name + "\n");
  const std::string message = run_shell_command(
      "xmllint --xpath 'string(//failure/@message)' " + b.folder.file("r.xml"), &status);
  EXPECT_NE(message.find("expected \"gr\xC3\xB6\xC3\x9F"
                         "e\""),
            std::string::npos)
      << message;
}

// Lines of text from the first that begins with from, each without its trailing blanks,
// the blank lines at the end left out.
std::vector<std::string> lines_from(const std::string& text, const std::string& from) {
  std::vector<std::string> lines;
  size_t at = text.rfind("\n" + from);
  if (at == std::string::npos) return lines;
  for (size_t start = at + 1; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// An expectation copied from the screen holds in batch mode: with sym on the output is
// the screen's text (the prompt as the board sends it, '>' where the screen shows '$').
TEST(BatchArguments, WithSymOnTheOutputIsTheScreensText) {
  BatchBoard b({"--baud", "9600"});
  ASSERT_TRUE(b.board.ready());
  b.folder.write("s.vok", "sym on\nmd value\n!expect 0080 <value> \nrd\n!expect PC=0100 <start>\n");
  DetachedProcess batch(b.run({"s.vok"}));
  ASSERT_EQ(batch.wait_exit(), 0) << batch.out() << batch.err();
  std::vector<std::string> from_batch = lines_from(batch.out(), ">sym on");

  VokSession vok(options_on_port(b.folder.path(), b.board.link()));
  // Both prompts after the help screen (the opening's CR and the CR LF after it): the
  // first line is typed at an answered board, as the ones after it are.
  ASSERT_TRUE(vok.wait_until([&] { return vok.screen_text().find("\n$\n$") != std::string::npos; }))
      << vok.screen_text();
  // Each line once the one before has been answered, as a user types them.
  for (const std::string line : {"sym on", "md value", "rd"}) {
    const std::string answer = line == "rd" ? "<start>" : line == "md value" ? "<value>" : "= on";
    vok.type(line + "\r");
    ASSERT_TRUE(vok.wait_until(
        [&] {
          std::vector<std::string> shown = lines_from(vok.screen_text(), "$sym on");
          return vok.screen_text().find(answer) != std::string::npos && !shown.empty() &&
                 shown.back() == "$";
        },
        10000))
        << vok.screen_text();
  }
  std::vector<std::string> from_screen = lines_from(vok.screen_text(), "$sym on");
  for (std::string& line : from_screen)
    for (char& c : line) c = c == '$' ? '>' : c;
  // The board's answers, line by line; the lines that begin with the prompt hold the
  // command as typed, whose place beside a late prompt is the typist's.
  for (std::vector<std::string>* lines : {&from_screen, &from_batch}) {
    lines->erase(std::remove_if(lines->begin(), lines->end(),
                                [](const std::string& l) { return l.empty() || l[0] == '>'; }),
                 lines->end());
  }
  EXPECT_EQ(from_batch.size(), 2u);
  EXPECT_EQ(from_screen, from_batch) << vok.screen_text() << "\n" << batch.out();
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

}  // namespace
