// The record of --coverage: its text read back, runs of the same program merged as
// sums, a file of another program or of another kind left as it is; and the real
// evmsim writing it however it is stopped.
#include "host/coverage_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/evmsim_process.h"

using namespace std::string_literals;

namespace evm::testing {
namespace {

// Checks the text form of a coverage record and what saving does to a file already there, first by
// calling the coverage functions directly, then through a running evmsim. The direct tests build
// records whose counts grow with a scale, so the sum of two saves can be written down as one more
// sample. The process tests run the demo program, stop the process and then read the file, because
// the finished record is looked for only after the exit.
constexpr std::string_view kPrompt = "\r\n>";
const std::string kDemo = EVM_EXAMPLES_DIR "/t.mot";
const std::string kBlink = EVM_EXAMPLES_DIR "/blink.mot";

// A file that cannot be opened gives an empty string, the same as an empty file, so a missing
// record shows up as a failed comparison in the caller.
std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// anything else opens it.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A record with one of everything.
std::unique_ptr<ExecutionRecord> sample_record(uint64_t scale, uint64_t longest) {
  // The longest is passed apart from the scale because a merge keeps the larger of two and does
  // not add them. Address 0100 has zeros in its last two counts and gets no b line in the text;
  // 010B has 3 and 1, which make up its 4 executions.
  auto record = std::make_unique<ExecutionRecord>();
  record->add_instruction(0x0100, {1 * scale, 2 * scale, 0, 0});
  record->add_instruction(0x010B, {4 * scale, 12 * scale, 3 * scale, 1 * scale});
  record->add_routine(0x011C, {3 * scale, 72 * scale});
  record->add_vector(4, {0x0129, 2 * scale, 20 * scale, 100 * scale, longest});
  return record;
}

TEST(CoverageFile, TheTextReadsBackAsItWasWritten) {
  const auto record = sample_record(1, 50);
  const std::string text = coverage_text({0xABCDEF0123456789u, 2000000, 1}, *record);
  EXPECT_EQ(text,
            "evmsim-coverage 1\nimage ABCDEF0123456789\nclock 2000000\nruns 1\n"
            "i 0100 1 2\ni 010B 4 12\nb 010B 3 1\nc 011C 3 72\nv 1FF8 0129 2 20 100 50\n");
  CoverageHeader header;
  auto back = std::make_unique<ExecutionRecord>();
  std::string error;
  ASSERT_TRUE(read_coverage_text(text, &header, back.get(), &error)) << error;
  EXPECT_EQ(coverage_text(header, *back), text);
}

TEST(CoverageFile, TwoRunsOfOneProgramMergeIntoTheirSums) {
  TempFolder folder;
  const std::string path = folder.path() + "/cov";
  std::string error;
  ASSERT_TRUE(save_coverage(path, {7, 2000000, 1}, *sample_record(1, 50), &error)) << error;
  // The second record has doubled counts but a smaller longest, 40 against 50: i 0100 must become
  // 3 6, while the v line must still end in 50, neither 40 nor 90.
  ASSERT_TRUE(save_coverage(path, {7, 2000000, 1}, *sample_record(2, 40), &error)) << error;
  // Every count and cycle the sum of the two, the longest the longer, two runs.
  EXPECT_EQ(read_file(path), coverage_text({7, 2000000, 2}, *sample_record(3, 50)));
}

TEST(CoverageFile, AFileItMustNotMergeIntoIsLeftAsItIs) {
  struct Case {
    const char* what;
    const char* text;  // written first, or null for what the case makes
    const char* said;
  };
  // Held in a variable for the whole loop, since the case keeps only a pointer to its characters.
  const std::string other = coverage_text({8, 2000000, 1}, *sample_record(1, 1));
  for (const Case& c : {
           Case{"another program", other.c_str(),
                "holds the record of another program (image "
                "0000000000000008, this one 0000000000000007)"},
           Case{"not a record", "S1130100...\n", "not a coverage record of this evmsim"},
           Case{"a bad line", "evmsim-coverage 1\ni 01 2 3\n", "line 2 is not a line of"},
           Case{"a link", nullptr, "not a regular file"},
           Case{"a FIFO", nullptr, "not a regular file"},
       }) {
    TempFolder folder;
    const std::string path = folder.path() + "/cov";
    const std::string target = folder.path() + "/target";
    if (c.text != nullptr) write_file(path, c.text);
    if (c.what == "a link"s) {
      write_file(target, "kept\n");
      ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    }
    if (c.what == "a FIFO"s) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    std::string error;
    // This check is given no image, so it accepts a well-formed record of another program;
    // save_coverage, with image 7 against the file's 8, is what refuses that one.
    EXPECT_EQ(coverage_file_usable(path, &error), c.what == "another program"s) << c.what;
    EXPECT_FALSE(save_coverage(path, {7, 2000000, 1}, *sample_record(1, 1), &error)) << c.what;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("left as it is"), std::string::npos) << c.what << ": " << error;
    // The FIFO is not read back: opening one for reading would wait for a writer.
    if (c.text != nullptr) {
      EXPECT_EQ(read_file(path), c.text) << c.what;
    }
    if (c.what == "a link"s) {
      EXPECT_EQ(read_file(target), "kept\n");
    }
  }
}

// The demo program run once by g to its SWI: the first lines of its record.
TEST(CoverageFile, EvmsimWritesTheRecordHoweverItIsStopped) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EvmsimProcess board(
        {"--link", "LINK", "--baud", "0", "--load", kDemo, "--coverage", "FOLDER/t.cov"});
    ASSERT_TRUE(board.wait_for_link());
    LineClient line;
    ASSERT_TRUE(line.open_terminal(board.link_path()));
    EXPECT_NE(line.exchange("g\r", kPrompt).find("SWI\r\n"), std::string::npos);
    // The monitor's own work counts nothing.
    line.exchange("md 100\r", kPrompt);
    ASSERT_EQ(board.stop(signal), 0) << signal;
    const std::string record = read_file(board.folder() + "/t.cov");
    EXPECT_EQ(record.rfind("evmsim-coverage 1\nimage ", 0), 0u) << record;
    EXPECT_NE(record.find("\nclock 2000000\nruns 1\ni 0100 1 2\ni 0101 1 2\ni 0103 4 20\n"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("\nb 010B 3 1\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\nc 011C 3 72\n"), std::string::npos) << record;
  }
}

TEST(CoverageFile, EvmsimMergesTheRunsOfOneProgramAndRefusesAnother) {
  // The record lies outside the folders of the processes, so the second run finds what the first
  // one wrote.
  TempFolder kept;
  const std::string path = kept.path() + "/t.cov";
  for (int run = 1; run <= 2; ++run) {
    EvmsimProcess board({"--link", "LINK", "--baud", "0", "--load", kDemo, "--coverage", path});
    ASSERT_TRUE(board.wait_for_link());
    LineClient line;
    ASSERT_TRUE(line.open_terminal(board.link_path()));
    EXPECT_NE(line.exchange("g\r", kPrompt).find("SWI\r\n"), std::string::npos);
    ASSERT_EQ(board.stop(SIGTERM), 0);
  }
  const std::string merged = read_file(path);
  EXPECT_NE(merged.find("\nruns 2\ni 0100 2 4\n"), std::string::npos) << merged;
  EXPECT_NE(merged.find("\nc 011C 6 144\n"), std::string::npos) << merged;

  // The file is a valid record, so this process starts and serves as usual; the refusal comes when
  // it is stopped and shows as exit status 1.
  EvmsimProcess other({"--link", "LINK", "--baud", "0", "--load", kBlink, "--coverage", path});
  ASSERT_TRUE(other.wait_for_link());
  EXPECT_EQ(other.stop(SIGTERM), 1);
  EXPECT_EQ(read_file(path), merged);
}

TEST(CoverageFile, EvmsimRefusesAtOnceAFileThatIsNoRecord) {
  TempFolder kept;
  const std::string path = kept.path() + "/t.mot";
  write_file(path, read_file(kDemo));
  EvmsimProcess board({"--link", "LINK", "--baud", "0", "--coverage", path});
  // No signal is named here: the process is expected to end by itself.
  EXPECT_EQ(board.stop(0), 1);
  EXPECT_NE(board.first_error_line().find("not a coverage record"), std::string::npos);
  EXPECT_EQ(read_file(path), read_file(kDemo));
}

}  // namespace
}  // namespace evm::testing
