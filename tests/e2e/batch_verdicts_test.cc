// What a CI job reads from vok --batch: errors shown by a line fail it, expectations on
// lines no backtracking matcher could take end in time, every exit status, and the JUnit
// report read back by a real consumer (junitparser) and checked by xmllint.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/batch_board.h"
#include "support/detached_process.h"
#include "support/evmsim_runner.h"
#include "support/example_files.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace {

// The report as junitparser reads it: a line per suite ("suite NAME tests=N failures=F")
// and per case ("case NAME failed|passed"), or the reader's complaint.
std::string as_junitparser_reads(const std::string& path) {
  const std::string script =
      "import sys\n"
      "from junitparser import JUnitXml, TestSuite, Failure\n"
      "xml = JUnitXml.fromfile(sys.argv[1])\n"
      "suites = [xml] if isinstance(xml, TestSuite) else list(xml)\n"
      "for s in suites:\n"
      "    print('suite %s tests=%d failures=%d' % (s.name, s.tests, s.failures))\n"
      "    for c in s:\n"
      "        failed = any(isinstance(r, Failure) for r in c.result)\n"
      "        print('case %s %s' % (c.name, 'failed' if failed else 'passed'))\n";
  TempFolder scratch;
  scratch.write("read.py", script);
  int status = 0;
  return run_shell_command("/usr/bin/python3 " + scratch.file("read.py") + " " + path, &status);
}

::testing::AssertionResult well_formed(const std::string& path) {
  int status = 0;
  const std::string output = run_shell_command("xmllint --noout " + path, &status);
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "xmllint: " << output;
}

// A line's error fails it, quoted, unless an expectation right after it names it.
TEST(BatchVerdicts, ErrorMessagesOfVokAndTheBoardFailTheirLine) {
  BatchBoard b;
  ASSERT_TRUE(b.board.ready());
  struct Case {
    const char* file;
    std::vector<std::string> options;
    int status;
    std::vector<std::string> said;  // lines of standard error
    const char* summary;
  };
  const Case cases[] = {
      {"foo\nmd nosuch\nrd\n",
       {},
       1,
       {"f.vok:1: the output holds the error \"Illegal Command (foo).\""},
       "f.vok: 1 of 3 lines run; 1 failed: f.vok:1."},
      {"foo\nmd nosuch\nrd\n",
       {"--keep-going"},
       1,
       {"f.vok:1: the output holds the error \"Illegal Command (foo).\"",
        "f.vok:2: the output holds the error \"Symbol (nosuch) not in symbol table.\""},
       "f.vok: 3 of 3 lines run; 2 failed: f.vok:1, f.vok:2."},
      {"foo\n!expect Illegal Command (foo).\nmd nosuch\n!expect /not in symbol table/\nrd\n",
       {},
       0,
       {},
       "f.vok: 5 of 5 lines run; every line held."},
      {"bulk\n",
       {},
       1,
       {"f.vok:1: the output holds the error \"this command is not implemented in symbolic "
        "mode\""},
       "f.vok: 1 of 1 lines run; 1 failed: f.vok:1."},
      {"!native frob\\r\n",
       {},
       1,
       {"f.vok:1: the output holds the error \"ILLEGAL COMMAND\""},
       "f.vok: 1 of 1 lines run; 1 failed: f.vok:1."},
      {"!native frob\\r\n!expect-not ILLEGAL\n",
       {},
       1,
       {"f.vok:2: did not expect \"ILLEGAL\" in the output of line 1, which ends:"},
       "f.vok: 2 of 2 lines run; 1 failed: f.vok:2."},
  };
  for (const Case& c : cases) {
    b.folder.write("f.vok", c.file);
    DetachedProcess vok(b.run({"f.vok"}, c.options));
    EXPECT_EQ(vok.wait_exit(), c.status) << c.file << vok.err();
    for (const std::string& said : c.said)
      EXPECT_NE(vok.err().find(said + "\n"), std::string::npos) << c.file << vok.err();
    EXPECT_EQ(last_line(vok.err()), c.summary) << c.file;
  }
}

// The stops of evmsim's part that are faults of the program, a COP reset and a broken
// memory map, fail the line that meets them unless an expectation names them; a reset of
// the stimulus's own is no fault.
TEST(BatchVerdicts, TheSimulatedPartsWatchdogAndMemoryMapStopsFailTheirLine) {
  struct Case {
    std::vector<std::string> board;
    const char* file;
    int status;
    const char* said;
  };
  // BRA * at $0100, which never services the COP; STA $0120, a write to ROM.
  const std::string hangs = "!native bf 100 100 20\\r\n!native bf 101 101 FE\\r\n";
  const std::string writes_rom =
      "!native bf 100 100 C7\\r\n!native bf 101 101 01\\r\n!native bf 102 102 20\\r\n";
  const std::string hangs_then_go = hangs + "g 100\n";
  const std::string hangs_then_expected = hangs + "g 100\n!expect COP RESET\n";
  const std::string writes_rom_then_go = writes_rom + "g 100\n";
  const Case cases[] = {
      {{"--cop"}, hangs_then_go.c_str(), 1, "f.vok:3: the output holds the error \"COP RESET\""},
      {{"--cop"}, hangs_then_expected.c_str(), 0, ""},
      {{"--map", "c8"},
       writes_rom_then_go.c_str(),
       1,
       "f.vok:4: the output holds the error \"ILLEGAL ROM WRITE 0120 AT 0100\""},
  };
  for (const Case& c : cases) {
    BatchBoard b(c.board);
    ASSERT_TRUE(b.board.ready());
    b.folder.write("f.vok", c.file);
    DetachedProcess vok(b.run({"f.vok"}));
    EXPECT_EQ(vok.wait_exit(), c.status) << c.file << vok.err();
    EXPECT_NE(vok.err().find(c.said), std::string::npos) << c.file << vok.err();
  }
}

// A line of the board's, made by a scripted EVM on a pseudo-terminal: the prompt at once,
// and for each line end the line's own output ("aa...ab" or a line of 200,000 a's).
class ScriptedEvm {
 public:
  explicit ScriptedEvm(std::string reply) : reply_(std::move(reply)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    // Held open here too, so that the line stays while vok opens and closes it.
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    serving_ = std::thread([this] { serve(); });
  }
  ~ScriptedEvm() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  const std::string& path() const { return path_; }

 private:
  void serve() {
    std::string pending;
    size_t sent = 0;  // of pending: megabytes of reply are not moved up at each write
    while (!stop_) {
      if (sent == pending.size()) pending.clear(), sent = 0;
      pollfd entry{master_, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
      if (poll(&entry, 1, 10) <= 0) continue;
      if (entry.revents & POLLIN) {
        char buffer[256];
        ssize_t n = read(master_, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i)
          if (buffer[i] == '\r') pending += (first_ ? "" : reply_) + "\r\n>", first_ = false;
      }
      if ((entry.revents & POLLOUT) && !pending.empty()) {
        ssize_t n =
            write(master_, pending.data() + sent, std::min<size_t>(pending.size() - sent, 4096));
        if (n > 0) sent += static_cast<size_t>(n);
      }
    }
  }
  std::string reply_;
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  bool first_ = true;
  std::thread serving_;
};

// A fault and what a file looks for are found wherever they stand in a line's output:
// here before 5.3 MB of a chatty board's text, more than the output vok keeps.
TEST(BatchVerdicts, AFaultOrAnExpectedTextBeforeMegabytesOfOutputIsFound) {
  std::string chatter;
  while (chatter.size() < 5300 * 1000)
    chatter += "0100 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF\r\n";
  struct Case {
    std::string reply;
    std::string expectation;
    int status;
    std::vector<std::string> said;  // on standard error
  };
  const Case cases[] = {
      {"\r\nILLEGAL ADDRESS\r\nMARKER\r\n" + chatter,
       "!expect-not MARKER",
       1,
       {"big.vok:2: the output holds the error \"ILLEGAL ADDRESS\"",
        "big.vok:3: did not expect \"MARKER\""}},
      {"\r\nMARKER\r\n" + chatter, "!expect MARKER", 0, {}},
      {"\r\nMARKER\r\n" + chatter, "!expect /^MARK/", 0, {}},
      {"a line\r\n" + chatter, "!expect /^MARK/", 1, {"big.vok:3: expected a line matching"}},
  };
  for (const Case& c : cases) {
    ScriptedEvm evm(c.reply);
    ASSERT_FALSE(evm.path().empty());
    TempFolder folder;
    folder.write("big.vok", "!timeout 5000\nmd 100\n" + c.expectation + "\n");
    DetachedOptions o;
    o.arguments = {"--keep-going", "--batch", "big.vok", evm.path()};
    o.working_directory = folder.path();
    DetachedProcess vok(o);
    EXPECT_EQ(vok.wait_exit(60000), c.status) << c.expectation << vok.err();
    for (const std::string& said : c.said) {
      EXPECT_NE(vok.err().find(said), std::string::npos) << said << "\n" << vok.err();
    }
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer keeps what was freed in quarantine: its RSS says nothing here.)
    EXPECT_LT(vok.largest_rss_kb(), 64 * 1024) << "the output is not all kept";
#endif
    EXPECT_GT(vok.out().size(), chatter.size()) << "all of it came";
  }
}

TEST(BatchVerdicts, APatternABacktrackingMatcherCouldNotFinishEndsWithinTheTimeOut) {
  struct Case {
    std::string reply;
    std::string pattern;
    const char* what;
  };
  const Case cases[] = {
      {std::string(40, 'a') + "b", "(a+)+$", "40 a's"},
      {std::string(200000, 'a') + "b", "(a+)+c$", "a line of 200,000 characters"},
  };
  for (const Case& c : cases) {
    ScriptedEvm evm(c.reply);
    ASSERT_FALSE(evm.path().empty());
    TempFolder folder;
    folder.write("re.vok",
                 "!timeout 1000\ntod 1\n!expect /" + c.pattern + "/\n!expect /(a|b)*c/\n");
    DetachedOptions o;
    o.arguments = {"--keep-going", "--batch", "re.vok", evm.path()};
    o.working_directory = folder.path();
    DetachedProcess vok(o);
    ASSERT_TRUE(vok.wait_for_output("ab\n", 10000)) << c.what << vok.err();
    const int64_t answered = monotonic_ms();
    EXPECT_EQ(vok.wait_exit(10000), 1) << c.what << vok.err();
    EXPECT_LE(monotonic_ms() - answered, 2 * 1000 + 100) << c.what << ": two time-outs and 100 ms";
    EXPECT_NE(vok.err().find("re.vok:3: expected a line matching /" + c.pattern +
                             "/ in the output of line 2"),
              std::string::npos)
        << c.what << vok.err();
    EXPECT_NE(vok.err().find("re.vok:4: expected a line matching /(a|b)*c/"), std::string::npos)
        << c.what;
  }
}

// Whatever the expectation waits for and matches, the signals that end a run do so
// within 100 ms, and the report is written with the running case failed.
TEST(BatchVerdicts, ASignalDuringAnExpectationOnALongLineEndsTheRunWithin100Ms) {
  struct Case {
    int signal;
    const char* said;
  };
  const Case cases[] = {
      {SIGTERM, "re.vok:3: stopped: vok was asked to end"},
      {SIGHUP, "re.vok:3: stopped: vok was asked to end"},
      {SIGINT, "re.vok:3: stopped by Ctrl-C"},
  };
  for (const Case& c : cases) {
    ScriptedEvm evm(std::string(200000, 'a') + "b");
    ASSERT_FALSE(evm.path().empty());
    TempFolder folder;
    folder.write("re.vok", "!timeout 20000\ntod 1\n!expect /(a+)+c$/\n");
    DetachedOptions o;
    o.arguments = {"--junit", "report.xml", "--batch", "re.vok", evm.path()};
    o.working_directory = folder.path();
    DetachedProcess vok(o);
    ASSERT_TRUE(vok.wait_for_output("ab\n", 10000)) << vok.err();
    poll(nullptr, 0, 100);  // the expectation looks, and waits for more
    const int64_t sent = monotonic_ms();
    kill(vok.pid(), c.signal);
    EXPECT_EQ(vok.wait_exit(5000), 1) << c.said;
    EXPECT_LE(monotonic_ms() - sent, 100 + 10)
        << c.said << ": 100 ms, and the 10 ms the test looks at";
    EXPECT_NE(vok.err().find(c.said), std::string::npos) << vok.err();
    EXPECT_TRUE(well_formed(folder.file("report.xml")));
    EXPECT_EQ(as_junitparser_reads(folder.file("report.xml")),
              "suite re.vok tests=1 failures=1\ncase re.vok:3: !expect /(a+)+c$/ failed\n");
  }
}

// A report aimed at what is not a regular file is written where it stands, and a report
// that cannot be written fails a run that held; another user's link in a shared sticky
// folder is not followed, for root neither. The nodes are the test's own.
TEST(BatchVerdicts, AJUnitReportIsNeverPutInPlaceOfADeviceOrThroughAnotherUsersLink) {
  if (geteuid() != 0) GTEST_SKIP() << "device nodes and other users' links need root";
  BatchBoard b;
  ASSERT_TRUE(b.board.ready());
  b.folder.write("f.vok", "tod ff\n!expect 255\n");
  TempFolder shared;
  ASSERT_EQ(chown(shared.path().c_str(), 4242, 4242), 0);
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  const std::string victim = b.folder.write("victim", "old\n");
  ASSERT_EQ(symlink(victim.c_str(), shared.file("report.xml").c_str()), 0);
  ASSERT_EQ(lchown(shared.file("report.xml").c_str(), 65534, 65534), 0);
  ASSERT_EQ(mknod(b.folder.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(mknod(b.folder.file("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  struct Case {
    std::string report;
    int status;
    const char* said;  // on standard error ("" when nothing)
    mode_t kind;       // of what stands at report afterwards
  };
  const Case cases[] = {
      {b.folder.file("null"), 0, "", S_IFCHR},
      {b.folder.file("full"), 1, "cannot be written: No space left on device", S_IFCHR},
      {shared.file("report.xml"), 1, "cannot be written: another user's link", S_IFLNK},
  };
  for (const Case& c : cases) {
    DetachedProcess vok(b.run({"f.vok"}, {"--junit", c.report}));
    EXPECT_EQ(vok.wait_exit(), c.status) << c.report << vok.err();
    if (*c.said) {
      EXPECT_NE(vok.err().find(c.said), std::string::npos) << vok.err();
    }
    struct stat entry;
    ASSERT_EQ(lstat(c.report.c_str(), &entry), 0);
    EXPECT_EQ(entry.st_mode & S_IFMT, c.kind) << c.report;
  }
  EXPECT_EQ(b.folder.read("victim"), "old\n");
}

TEST(BatchVerdicts, EachExitStatus) {
  BatchBoard b;
  ASSERT_TRUE(b.board.ready());
  b.folder.write("held.vok", "rd\n!expect PC=0100\n");
  b.folder.write("failed.vok", "!timeout 300\nrd\n!expect PC=0200\n");
  b.folder.write("bad.vok", "rd\n!expect /[0-9/\n");
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> options;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {{"held.vok"}, {}, 0, "held.vok: 2 of 2 lines run; every line held."},
      {{"failed.vok"}, {}, 1, "failed.vok:3: expected \"PC=0200\""},
      {{"bad.vok"}, {}, 2, "vok: bad.vok:2: /[0-9/ is no regular expression: missing ]"},
      {{"held.vok"}, {"--frobnicate"}, 2, "unknown option '--frobnicate'"},
  };
  for (const Case& c : cases) {
    DetachedProcess vok(b.run(c.files, c.options));
    EXPECT_EQ(vok.wait_exit(), c.status) << c.said;
    EXPECT_NE((vok.out() + vok.err()).find(c.said), std::string::npos) << c.said << "\n"
                                                                       << vok.err();
  }
  // A board that sends no prompt: it cannot be reached.
  kill(b.board.pid(), SIGSTOP);
  b.folder.write("start.vok", "!timeout 300\nrd\n");
  DetachedProcess vok(b.run({"start.vok"}));
  const int status = vok.wait_exit();
  kill(b.board.pid(), SIGCONT);
  EXPECT_EQ(status, 3) << vok.err();
  EXPECT_NE(
      vok.err().find("start.vok: no prompt from the board on " + b.board.link() + " within 300 ms"),
      std::string::npos)
      << vok.err();
}

TEST(BatchVerdicts, AJUnitReportOfAPassingAFailingAndTwoFilesInOneRun) {
  BatchBoard b;
  ASSERT_TRUE(b.board.ready());
  b.folder.write("pass.vok", "rd\n!expect PC=0100\ntod ff\n!expect = 255\n");
  b.folder.write("fail.vok", "!timeout 300\nfoo\nrd\n!expect PC=0200\n");
  b.folder.write("none.vok", "rd\n");
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> options;
    int status;
    const char* report;
  };
  const Case cases[] = {
      {{"pass.vok"},
       {"--junit", "report.xml"},
       0,
       "suite pass.vok tests=2 failures=0\n"
       "case pass.vok:2: !expect PC=0100 passed\n"
       "case pass.vok:4: !expect = 255 passed\n"},
      {{"fail.vok"},
       {"--junit", "report.xml", "--keep-going"},
       1,
       "suite fail.vok tests=2 failures=2\n"
       "case fail.vok:2: foo failed\n"
       "case fail.vok:4: !expect PC=0200 failed\n"},
      {{"none.vok", "pass.vok"},
       {"--junit", "report.xml"},
       0,
       "suite none.vok tests=1 failures=0\n"
       "case none.vok passed\n"
       "suite pass.vok tests=2 failures=0\n"
       "case pass.vok:2: !expect PC=0100 passed\n"
       "case pass.vok:4: !expect = 255 passed\n"},
  };
  for (const Case& c : cases) {
    DetachedProcess vok(b.run(c.files, c.options));
    EXPECT_EQ(vok.wait_exit(), c.status) << vok.err();
    EXPECT_TRUE(well_formed(b.folder.file("report.xml")));
    EXPECT_EQ(as_junitparser_reads(b.folder.file("report.xml")), c.report);
    if (c.status == 0) continue;
    const std::string xml = b.folder.read("report.xml");
    EXPECT_NE(xml.find("<failure message=\"expected &quot;PC=0200&quot;"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("\n    PC=0100 A=00 X=00 SP=00FF CC=E8\n"), std::string::npos)
        << "the output, quoted\n"
        << xml;
  }
}

// Each file starts from vok's own state as the run began: what one file set up, the
// next does not see.
TEST(BatchVerdicts, SeveralFilesRunOnOneBoardEachFromAFreshStart) {
  BatchBoard b;
  ASSERT_TRUE(b.board.ready());
  b.folder.write("a.vok", "log a.log\ntod 11\nbf 80 80 42\n");
  b.folder.write("b.vok", "tod 22\nmd 80 80\n!expect 0080 42\n");
  DetachedProcess vok(b.run({"a.vok", "b.vok"}));
  ASSERT_EQ(vok.wait_exit(), 0) << vok.out() << vok.err();
  EXPECT_EQ(vok.err(), "a.vok b.vok: 6 of 6 lines run; every line held.\n") << "one summary";
  const std::string log = b.folder.read("a.log");
  EXPECT_NE(log.find("tod 11 = 17"), std::string::npos) << log;
  EXPECT_EQ(log.find("tod 22"), std::string::npos) << "the log of a.vok ended with it\n" << log;
  EXPECT_NE(vok.out().find("0080 42"), std::string::npos) << "the same board: its memory stays";
}

// A program left running (the line before a !wait) is stopped by the next line, typed
// while the board is busy running it, at the board's own pace.
TEST(BatchVerdicts, ALineBeforeAWaitLeavesTheProgramRunningTheNextStopsIt) {
  BatchBoard b({"--baud", "9600"});
  ASSERT_TRUE(b.board.ready());
  b.folder.write("run.vok",
                 "mm 200\n!native 20\\r\n!native FE\\r\n"
                 "g 200\n!wait 300\n!expect-not PC=\n"
                 "rd\n!expect ABORTED\n!expect PC=0200\n"
                 "rd\n!expect PC=0200\n");
  const int64_t started = monotonic_ms();
  DetachedProcess vok(b.run({"run.vok"}));
  ASSERT_EQ(vok.wait_exit(), 0) << vok.out() << vok.err();
  EXPECT_GE(monotonic_ms() - started, 300) << "the wait was made";
}

}  // namespace
