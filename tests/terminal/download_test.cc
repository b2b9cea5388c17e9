#include "terminal/download.h"

#include <sys/stat.h>

#include <string>

#include "console/text_helpers.h"
#include "gtest/gtest.h"
#include "support/fake_seams.h"
#include "support/temp_folder.h"
#include "terminal/program_state.h"
#include "terminal/serial_link.h"

namespace {

const std::string kPrologue = "nobr\r\nload t\r\n";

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
  EXPECT_NE(f.fakes.console.out().find("Y\nLast character sent = (x)\n"), std::string::npos)
      << f.fakes.console.out();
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
  EXPECT_NE(f.fakes.console.out().find("Y\nLast character sent = (x)"), std::string::npos);
}

TEST(Download, BreakBeforeSendingStopsAfterTheFirstByte) {
  DownloadFixture f;
  f.fakes.responder = [&](FakeSerialDevice&, uint8_t b) {
    if (b == 'n') break_pending = 1;  // during "nobr": acted on only once sending begins
  };
  EXPECT_EQ(f.run("abc\n"), kPrologue + "a");
  EXPECT_EQ(break_pending, 0);
}

TEST(Download, NameAndFileFailuresShowTheirScreenAndSendNothing) {
  struct Case {
    std::string name;
    std::string screen;
  };
  TempFolder dir;
  mkdir(dir.file("folder").c_str(), 0755);
  const Case cases[] = {
      {"", "\x1b[6;4HLoad File Name not specified."},
      {" t.mot", "\x1b[6;4HLoad File Name not specified."},
      {"\x1bt.mot", "\x1b[6;4HLoad File Name not specified."},
      {dir.file("missing.mot"), "\x1b[10;10HCan't open file (" + dir.file("missing.mot") + ")."},
      {dir.file("folder"), "\x1b[10;10HCan't open file (" + dir.file("folder") + ")."},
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

}  // namespace
