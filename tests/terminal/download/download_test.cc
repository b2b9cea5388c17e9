#include "terminal/download/download.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "console/keyboard.h"
#include "console/text_helpers.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"
#include "support/temp_folder.h"
#include "support/terminal_screen.h"
#include "terminal/link/program_state.h"
#include "terminal/link/serial_link.h"

namespace {

const std::string kPrologue = "nobr\r\nload t\r\n";

std::unique_ptr<TerminalScreen> screen_of(const std::string& output) {
  auto screen = std::make_unique<TerminalScreen>(25, 80);
  screen->feed(output);
  return screen;
}

// The first row whose text begins with prefix, or 0.
int row_starting(const std::unique_ptr<TerminalScreen>& screen, const std::string& prefix) {
  for (int row = 1; row <= screen->rows(); ++row)
    if (screen->row(row).compare(0, prefix.size(), prefix) == 0) return row;
  return 0;
}

struct DownloadFixture {
  // Runs a download of `contents`; the EVM answers through `responder`.
  std::string run(const std::string& contents) {
    dir.write("t.mot", contents);
    copy_text(load_file_name, dir.file("t.mot").c_str(), sizeof load_file_name);
    link_open();
    link_tx_idle(evm_port);
    fakes.device()->sent().clear();
    download_srecords();
    link_tx_idle(evm_port);
    return fakes.device()->sent();
  }
  FakeSeams fakes;
  TempFolder dir;
};

TEST(Download, SendsTheFileAsTheMonitorsTerminalInput) {
  struct Case {
    std::string file;
    std::string sent;
    const char* why;
  };
  const Case cases[] = {
      {"", "", "an empty file sends only the two commands"},
      {"S1130100\nS9030000FC\n", "S1130100\r\nS9030000FC\r\n", "LF alone becomes CR LF"},
      {"S1130100\r\nS9030000FC\r\n", "S1130100\r\nS9030000FC\r\n", "CR LF stays CR LF"},
      {"S1\r\r\nS9", "S1\r\nS9", "every CR in the file is dropped"},
      {"S1130100\n\x1aS9030000FC\n", "S1130100\r\n", "nothing after a Ctrl-Z is sent"},
      {std::string(3000, 'x'), std::string(3000, 'x'), "more than the transmit ring"},
      {std::string("S1\0\xff\n", 5), std::string("S1\0\xff\r\n", 6), "NUL and 0xFF go as they are"},
  };
  for (const Case& c : cases) {
    DownloadFixture f;
    EXPECT_EQ(f.run(c.file), kPrologue + c.sent) << c.why;
  }
}

// The transmit ring goes to the line in blocks, so the EVM's answers in these tests come
// while a block is written; what matters is which byte stops the sending.
const std::string kLongFile(5000, 'x');

TEST(Download, AByteAfterAYStopsTheSendingAndIsNotShown) {
  DownloadFixture f;
  size_t count = 0;
  f.fakes.responder = [&](FakeSerialDevice& d, uint8_t) {
    if (++count == kPrologue.size() + 1500) d.deliver("YQ");
  };
  std::string sent = f.run(kLongFile);
  EXPECT_LT(sent.size(), kPrologue.size() + kLongFile.size());
  auto screen = screen_of(f.fakes.console.out());
  int row = row_starting(screen, "Last character sent = (x)");
  ASSERT_GT(row, 1) << f.fakes.console.out();
  EXPECT_EQ(screen->row(row - 1).back(), 'Y') << "on a line of its own after the Y";
  EXPECT_EQ(f.fakes.console.out().find('Q'), std::string::npos) << "the byte after Y is not shown";
}

TEST(Download, ALoneYAsTheLastByteStopsNothing) {
  DownloadFixture f;
  size_t count = 0;
  f.fakes.responder = [&](FakeSerialDevice& d, uint8_t) {
    if (++count == kPrologue.size() + 1500) d.deliver("Y");
  };
  EXPECT_EQ(f.run(kLongFile), kPrologue + kLongFile);
  EXPECT_EQ(f.fakes.console.out().find("Last character"), std::string::npos);
}

TEST(Download, AYFromTheEchoStepsCountsForTheNextByte) {
  DownloadFixture f;
  size_t count = 0;
  f.fakes.responder = [&](FakeSerialDevice& d, uint8_t) {
    ++count;
    if (count == kPrologue.size()) d.deliver("Y");  // echoed before the file
    if (count == kPrologue.size() + 1500) d.deliver("!");
  };
  std::string sent = f.run(kLongFile);
  EXPECT_LT(sent.size(), kPrologue.size() + kLongFile.size());
  auto screen = screen_of(f.fakes.console.out());
  int row = row_starting(screen, "Last character sent = (x)");
  ASSERT_GT(row, 1) << f.fakes.console.out();
  EXPECT_EQ(screen->row(row - 1).back(), 'Y');
}

TEST(Download, BreakBeforeSendingStopsAfterTheFirstByte) {
  DownloadFixture f;
  f.fakes.responder = [&](FakeSerialDevice&, uint8_t b) {
    if (b == 'n') break_pending = 1;  // during "nobr": acted on only once sending begins
  };
  EXPECT_EQ(f.run("abc\n"), kPrologue + "a");
  EXPECT_EQ(break_pending, 0);
}

// A stop leaves the monitor inside a record, so that the loop's CR LF ends its load
// with a load error: where the stop falls between records, the file goes on to the
// next record's first character. The break comes before the file, so the stop falls
// after its first byte.
TEST(Download, AStopBetweenRecordsGoesOnToTheNextRecordsFirstCharacter) {
  struct Case {
    std::string file;
    std::string sent;
    const char* why;
  };
  const Case cases[] = {
      {"S1130100\n", "S", "inside a record: the stop is at once"},
      {"\nS1130100\n", "\r\nS", "after a line end"},
      {"  \n\n  S1\n", "  \r\n\r\n  S", "blanks and empty lines begin no record"},
      {"S\nS9\n", "S\r\nS", "after a record's last character"},
      {"S  \nS9\n", "S  \r\nS", "trailing blanks end no record"},
      {"\n\n", "\r\n\r\n", "a file of line ends goes whole"},
  };
  for (const Case& c : cases) {
    DownloadFixture f;
    f.fakes.responder = [&](FakeSerialDevice&, uint8_t b) {
      if (b == 'n') break_pending = 1;
    };
    EXPECT_EQ(f.run(c.file), kPrologue + c.sent) << c.why;
    EXPECT_EQ(break_pending, 0);
    auto screen = screen_of(f.fakes.console.out());
    EXPECT_GT(row_starting(screen, "Download stopped by Ctrl-C: "), 0) << c.why;
  }
}

TEST(Download, NameAndFileFailuresShowTheirScreenAndSendNothing) {
  struct Case {
    std::string name;
    std::string screen;
  };
  TempFolder dir;
  mkdir(dir.file("folder").c_str(), 0755);
  // A FIFO without a writer would block an open that waits for one; a device is never
  // opened at all.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  const Case cases[] = {
      {"", "\x1b[6;4HLoad File Name not specified."},
      {" t.mot", "\x1b[6;4HLoad File Name not specified."},
      {"\x1bt.mot", "\x1b[6;4HLoad File Name not specified."},
      {dir.file("missing.mot"), "\x1b[10;10HCan't open file (" + dir.file("missing.mot") + ")."},
      {dir.file("folder"), "\x1b[10;10HCan't open file (" + dir.file("folder") + ")."},
      {dir.file("fifo"), "\x1b[10;10HCan't open file (" + dir.file("fifo") + ")."},
      {"/dev/null", "\x1b[10;10HCan't open file (/dev/null)."},
  };
  for (const Case& c : cases) {
    FakeSeams fakes;
    fakes.keys.push(' ');
    link_open();
    link_tx_idle(evm_port);
    fakes.device()->sent().clear();
    copy_text(load_file_name, c.name.c_str(), sizeof load_file_name);
    download_srecords();
    EXPECT_EQ(fakes.console.text(),
              "\x1b[2J\x1b[4;4H" + c.screen + "\n\nStrike any key when ready\n")
        << c.name;
    EXPECT_EQ(fakes.device()->sent(), "") << c.name;
    EXPECT_EQ(fakes.keys.left(), 0u) << "the key prompt took its key";
  }
}

TEST(Download, ALineThatTakesNothingStopsTheDownloadWithOneLine) {
  DownloadFixture f;
  f.fakes.keys.push(' ');
  f.fakes.responder = [&](FakeSerialDevice& d, uint8_t b) {
    if (b == 't') d.set_write_limit(0);  // the EVM stops taking bytes after "load t"
  };
  f.run(std::string(5000, 'x'));
  EXPECT_NE(f.fakes.console.text().find(
                "\nThe EVM is not taking data: the download has stopped.\n\nStrike any key"),
            std::string::npos);
}

TEST(Download, TheSummaryLineTellsHowTheDownloadEnded) {
  struct Case {
    std::string file;
    std::function<void(FakeSerialDevice&, size_t)> evm;  // called with the count of bytes
    std::string summary;
    const char* why;
  };
  const size_t stop_at = kPrologue.size() + 1500;
  const Case cases[] = {
      {kLongFile, nullptr, "Download ended at the end of the file: 5000 of 5000 bytes in ",
       "the whole file"},
      {"S1\r\nS9\r\n", nullptr, "Download ended at the end of the file: 8 of 8 bytes in ",
       "the CRs the file's lines end with count as sent"},
      {kLongFile,
       [&](FakeSerialDevice& d, size_t count) {
         if (count == stop_at) d.deliver("YQ");
       },
       "Download stopped by the EVM's error: ", "the byte after a Y"},
      {kLongFile,
       [&](FakeSerialDevice&, size_t count) {
         if (count == stop_at) break_pending = 1;
       },
       "Download stopped by Ctrl-C: ", "a break"},
      {kLongFile,
       [&](FakeSerialDevice& d, size_t count) {
         if (count == stop_at) d.set_write_limit(0);
       },
       "Download stopped: the line took no data: ", "a line that takes nothing"},
  };
  for (const Case& c : cases) {
    DownloadFixture f;
    f.fakes.keys.push(' ');  // for the message of a line that takes nothing
    size_t count = 0;
    if (c.evm) f.fakes.responder = [&](FakeSerialDevice& d, uint8_t) { c.evm(d, ++count); };
    f.run(c.file);
    auto screen = screen_of(f.fakes.console.out());
    int row = row_starting(screen, c.summary);
    EXPECT_GT(row, 0) << c.why << "\n" << f.fakes.console.out();
  }
}

TEST(Download, OneAfterADownloadStoppedEarlyWaitsForTheLineToBeQuietFirst) {
  DownloadFixture f;
  size_t count = 0;
  f.fakes.responder = [&](FakeSerialDevice&, uint8_t) {
    if (++count == kPrologue.size() + 1500) break_pending = 1;
  };
  f.run(kLongFile);
  // The board's answer to the stopped load is still on its way when CNTL_T comes again.
  f.fakes.device()->deliver("\r\nLOAD ERROR - RETRY\r\n>");
  int64_t began = 0, first_command = -1;
  f.fakes.device()->responder = [&](FakeSerialDevice&, uint8_t) {
    if (first_command < 0) first_command = f.fakes.clock.now_ms() - began;
  };
  f.fakes.console.clear();
  began = f.fakes.clock.now_ms();
  EXPECT_EQ(f.run("S1\n"), kPrologue + "S1\r\n") << "the whole of the new load is sent";
  EXPECT_GE(first_command, 300) << "nobr waits until the line has been quiet for 300 ms";
  const std::string out = f.fakes.console.out();
  size_t answer = out.find("LOAD ERROR - RETRY");
  EXPECT_NE(answer, std::string::npos) << "the earlier answer is shown" << out;
  EXPECT_LT(answer, out.find("Download ended at the end of the file"))
      << "and the 'Y' of RETRY stops nothing: " << out;

  first_command = -1;
  began = f.fakes.clock.now_ms();
  f.run("S1\n");
  EXPECT_EQ(first_command, 0) << "after a whole download the next one starts at once";
}

// The download on a line paced as a pseudo-terminal is, under the fake clock.
struct PacedDownload : DownloadFixture {
  PacedDownload() {
    fakes.output_queue = OutputQueue::kLine;
    fakes.responder = [this](FakeSerialDevice& d, uint8_t) {
      if (on_byte) on_byte(d);
    };
  }
  std::function<void(FakeSerialDevice&)> on_byte;
};

TEST(Download, TheStatusLineStandsOnRow25WithTheRate) {
  PacedDownload f;
  std::string status;
  int cursor_row = 0;
  f.on_byte = [&](FakeSerialDevice& d) {
    if (d.sent().size() != kPrologue.size() + 3000) return;
    auto screen = screen_of(f.fakes.console.out());
    status = screen->row(25);
    cursor_row = screen->cursor_row();
  };
  f.fakes.keys.type(
      "a\x1b"
      "b");  // typed while the board is busy: kept for the loop
  f.run(kLongFile);
  unsigned sent = 0, size = 0, rate = 0;
  ASSERT_EQ(
      std::sscanf(status.c_str(), "Download: %u of %u bytes sent, %u bytes/s", &sent, &size, &rate),
      3)
      << status;
  EXPECT_EQ(size, kLongFile.size());
  EXPECT_GE(sent, 3000u - 10) << "the file's bytes handed to the line so far";
  EXPECT_LE(sent, 3000u + SerialKit::kTransmitSize + LinePace::kFifoBytes);
  EXPECT_NEAR(rate, 960, 30) << "the line's pace";
  EXPECT_EQ(cursor_row, 24) << "the cursor goes back to the echo";
  auto end = screen_of(f.fakes.console.out());
  EXPECT_EQ(end->row(25), "") << "the status line goes at the end";
  EXPECT_EQ(end->cursor_row(), 25);
  ASSERT_TRUE(key_available()) << "keys typed meanwhile stay queued";
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(read_key(), 'b') << "without the ESC, which would wipe the summary";
  EXPECT_FALSE(key_available());
}

TEST(Download, AStopLeavesNoMoreThanTheRingToDrain) {
  PacedDownload f;
  size_t at_break = 0;
  int64_t break_ms = 0, last_byte_ms = 0;
  f.on_byte = [&](FakeSerialDevice& d) {
    last_byte_ms = f.fakes.clock.now_ms();
    if (at_break == 0 && d.sent().size() == kPrologue.size() + 1500) {
      at_break = d.sent().size();
      break_ms = f.fakes.clock.now_ms();
      break_pending = 1;
    }
  };
  std::string sent = f.run(std::string(20000, 'x'));
  int64_t drained_ms = last_byte_ms - break_ms;
  size_t after = sent.size() - at_break;
  std::printf("bytes after the break on a paced line: %zu, drained in %lld ms\n", after,
              static_cast<long long>(drained_ms));
  EXPECT_LE(after, SerialKit::kTransmitSize + LinePace::kFifoBytes + 16) << after << " bytes";
  EXPECT_LE(drained_ms, 1100) << "a ring of line time";
}

}  // namespace
