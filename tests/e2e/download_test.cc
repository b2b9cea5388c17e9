// CNTL_T on the real program: what the EVM receives and what the user sees, against a
// scripted EVM, an EVM that reads the line at a 9600-baud UART's pace, and evmsim at 9600
// baud.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/mode_steps.h"
#include "support/paced_line.h"
#include "support/srecords.h"
#include "support/temp_folder.h"

namespace {

const std::string kPrologue = "nobr\r\nload t\r\n";
constexpr int kLineBytesPerSecond = 960;
constexpr size_t kTransmitRing = 1000;

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The figures of the summary line "...: SENT of SIZE bytes in T s."; false when the
// screen has no such line beginning with how.
bool summary_figures(VokSession& vok, const std::string& how, unsigned* sent, unsigned* size) {
  std::string screen = vok.screen_text();
  size_t at = screen.find(how + ": ");
  return at != std::string::npos &&
         std::sscanf(screen.c_str() + at + how.size(), ": %u of %u bytes in", sent, size) == 2;
}

// The monitor has answered a bad record and, once the line was quiet, given its prompt.
bool prompt_after_load_error(VokSession& vok) {
  std::string screen = vok.screen_text();
  size_t error = screen.find("LOAD ERROR - RETRY");
  return error != std::string::npos && screen.find('$', error) != std::string::npos;
}

// Types a command and returns what the EVM received before it: the command is the last
// thing vok sends for what it did before, so nothing sent for that can come later.
std::string received_before_next_command(VokSession& vok) {
  const std::string command = "rd\r\n";
  const size_t before = vok.evm_received().size();
  vok.type("rd\r");
  EXPECT_TRUE(vok.wait_until([&] {
    return vok.evm_received().find(command, before) != std::string::npos;
  })) << "the command after: "
      << vok.evm_received();
  const std::string& line = vok.evm_received();
  const size_t at = line.rfind(command);
  return at == std::string::npos ? line : line.substr(0, at);
}

// A session in a folder holding t.mot (and an empty t.sym, so no symbol screen), in
// symbolic mode with the EVM's opening bytes taken.
struct DownloadSession {
  explicit DownloadSession(const std::string& file, const std::string& settings = "") {
    folder.write("t.sym", "");
    folder.write("t.mot", file);
    if (!settings.empty()) folder.write("vok.prf", settings);
    VokOptions options;
    options.working_directory = folder.path();
    vok = std::make_unique<VokSession>(options);
    EXPECT_TRUE(reach_symbolic_mode(*vok));
  }
  // CNTL_T; returns what the EVM received up to the loop's CR LF after the download:
  // all it received before the command typed after the download, which can only go
  // once the download and that line end have gone.
  std::string download() {
    vok->type("\x14");
    EXPECT_TRUE(vok->wait_for_text("Download ended at the end of the file")) << vok->screen_text();
    return received_before_next_command(*vok);
  }
  TempFolder folder;
  std::unique_ptr<VokSession> vok;
};

TEST(DownloadOnScreen, TheEvmReceivesTheFileAsTerminalInput) {
  struct Case {
    std::string file;
    std::string received;
    const char* why;
  };
  const Case cases[] = {
      {"", kPrologue + "\r\n", "an empty file: the two commands, then the loop's CR LF"},
      {"S1A\nS9B\n", kPrologue + "S1A\r\nS9B\r\n\r\n", "LF-only lines go as CR LF"},
      {"S1A\r\nS9B\r\n", kPrologue + "S1A\r\nS9B\r\n\r\n", "CR LF lines send the same bytes"},
      {"S1A\n\x1aS9B\n", kPrologue + "S1A\r\n\r\n", "nothing after a Ctrl-Z"},
  };
  for (const Case& c : cases) {
    DownloadSession s(c.file);
    EXPECT_EQ(s.download(), c.received) << c.why;
  }
}

TEST(DownloadOnScreen, NamesThatCannotBeSentShowTheirScreen) {
  struct Case {
    std::string settings;
    std::string make;  // "folder" or "fifo": what the name is made as
    int row, column;
    std::string text;
  };
  const std::string header = "Data File for VOK - Zavex, Inc.\r\n";
  const Case cases[] = {
      {header + "load,\r\n", "", 6, 4, "Load File Name not specified."},
      {header + "load, t.mot\r\n", "", 6, 4, "Load File Name not specified."},
      {header + "load,missing.mot\r\n", "", 10, 10, "Can't open file (missing.mot)."},
      {header + "load,adir\r\n", "folder", 10, 10, "Can't open file (adir)."},
      {header + "load,apipe\r\n", "fifo", 10, 10, "Can't open file (apipe)."},
      {header + "load,/dev/zero\r\n", "", 10, 10, "Can't open file (/dev/zero)."},
  };
  for (const Case& c : cases) {
    DownloadSession s("S1\n", c.settings);
    if (c.make == "folder") mkdir(s.folder.file("adir").c_str(), 0755);
    if (c.make == "fifo") mkfifo(s.folder.file("apipe").c_str(), 0644);
    s.vok->type("\x14");
    ASSERT_TRUE(s.vok->wait_for_text("Strike any key when ready")) << c.text;
    EXPECT_EQ(s.vok->screen_at(c.row, c.column, static_cast<int>(c.text.size())), c.text);
    // Nothing vok does while it waits for the key can serve as a mark, so the line is
    // watched for a while: a line end sent before the key would come within it.
    s.vok->settle(100);
    EXPECT_EQ(s.vok->evm_received(), "") << "nothing is sent before the key";
    s.vok->type(" ");
    // Only the loop's line end after the key, up to the command typed after it.
    EXPECT_EQ(received_before_next_command(*s.vok), "\r\n") << c.text;
  }
}

// vok with its COM1 on a line that the test reads as a board's UART does: 960 bytes a
// second, each byte echoed as the monitor echoes a load.
struct PacedSession {
  explicit PacedSession(const std::string& file) {
    folder.write("t.sym", "");
    folder.write("t.mot", file);
    evm.hold_slave_raw();
    vok = std::make_unique<VokSession>(options_on_port(folder.path(), evm.slave_path()));
    vok->wait_for_text("`native' mode");
    line.echo = true;
  }
  // Takes the line while waiting for condition; false after timeout_ms.
  bool take_until(const std::function<bool()>& condition, int timeout_ms) {
    return vok->wait_until(
        [&] {
          std::string got = line.take();
          if (!got.empty()) last_byte_ms = steady_ms();
          received += got;
          return condition();
        },
        timeout_ms);
  }
  size_t file_bytes_received() const {
    size_t start = received.find("load t\r\n");
    return start == std::string::npos ? 0 : received.size() - start - 8;
  }
  TempFolder folder;
  PseudoTerminal evm;
  std::unique_ptr<VokSession> vok;
  PacedLine line{evm.master(), kLineBytesPerSecond};
  std::string received;
  int64_t last_byte_ms = 0;
};

// The bytes that still reach the board after the stop's trigger are what the transmit
// ring held, a UART FIFO's worth, and the loop's CR LF after the download.
TEST(DownloadOnPacedLine, AStopLeavesNoMoreThanTheRingOnTheLine) {
  struct Case {
    bool by_error;  // else by Ctrl-C
    const char* summary;
  };
  const Case cases[] = {
      {true, "Download stopped by the EVM's error"},
      {false, "Download stopped by Ctrl-C"},
  };
  for (const Case& c : cases) {
    PacedSession s(srecords(500, 2));
    s.vok->type("\x14");
    size_t lines = 0;
    int64_t first_ms = 0;
    ASSERT_TRUE(s.take_until(
        [&] {
          size_t file = s.file_bytes_received();
          if (file > 0 && first_ms == 0) first_ms = steady_ms();
          lines = file == 0 ? 0 : std::count(s.received.end() - file, s.received.end(), '\n');
          return c.by_error ? lines >= 3 : first_ms > 0 && steady_ms() - first_ms >= 1000;
        },
        10000))
        << c.summary;
    size_t at_trigger = s.received.size();
    if (c.by_error) {
      s.line.echo = false;  // the monitor drops what follows its error
      s.line.send("LOAD ERROR - RETRY\r\n");
    } else {
      s.vok->type("\x03");
    }
    int64_t trigger_ms = steady_ms();
    ASSERT_TRUE(s.take_until(
        [&] { return s.vok->screen_text().find(c.summary) != std::string::npos; }, 5000))
        << s.vok->screen_text();
    int64_t summary_ms = steady_ms();
    ASSERT_TRUE(s.take_until([&] { return steady_ms() - s.last_byte_ms >= 500; }, 5000));
    size_t after = s.received.size() - at_trigger;
    std::printf("%s: %zu bytes reached the EVM after the trigger; the summary came after %lld ms\n",
                c.summary, after, static_cast<long long>(summary_ms - trigger_ms));
    EXPECT_LT(after, 1100u) << c.summary;
    EXPECT_LT(summary_ms - trigger_ms, 2000) << "the drain lasts about a ring of line time";
    if (c.by_error) {
      EXPECT_TRUE(s.vok->wait_for_text("Last character sent = ("));
    }
  }
}

// vok against evmsim at 9600 baud, in a folder with t.mot.
struct EvmsimDownload {
  explicit EvmsimDownload(const std::string& file) {
    folder.write("t.sym", "");
    folder.write("t.mot", file);
  }
  bool start() {
    if (!board.ready()) return false;
    vok = std::make_unique<VokSession>(options_on_port(folder.path(), board.link()));
    return vok->wait_for_text("$", 5000);  // the monitor's prompt, shown as $
  }
  TempFolder folder;
  EvmsimRunner board{folder.path(), {"--baud", "9600"}};
  std::unique_ptr<VokSession> vok;
};

TEST(DownloadThroughEvmsim, AGoodFileShowsItsProgressAndSummary) {
  const std::string file = srecords(70);
  EvmsimDownload d(file);
  ASSERT_TRUE(d.start());
  d.vok->type("\x14");
  unsigned sent = 0, size = 0, rate = 0;
  ASSERT_TRUE(d.vok->wait_until(
      [&] {
        return std::sscanf(d.vok->screen_row(25).c_str(),
                           "Download: %u of %u bytes sent, %u bytes/s", &sent, &size, &rate) == 3;
      },
      5000))
      << d.vok->screen_text();
  EXPECT_EQ(size, file.size());
  EXPECT_NEAR(rate, kLineBytesPerSecond, 60) << "the line's pace";
  EXPECT_EQ(d.vok->cursor_row(), 24) << "the cursor stays with the echo";
  EXPECT_NE(d.vok->screen_text().find("S113"), std::string::npos) << "the echo stays readable";
  const std::string how = "Download ended at the end of the file";
  ASSERT_TRUE(d.vok->wait_for_text(how, 10000)) << d.vok->screen_text();
  ASSERT_TRUE(summary_figures(*d.vok, how, &sent, &size));
  EXPECT_EQ(sent, file.size());
  EXPECT_EQ(size, file.size());
  EXPECT_EQ(d.vok->screen_text().find("LOAD ERROR"), std::string::npos);
  d.vok->type("rd\r");
  EXPECT_TRUE(d.vok->wait_for_text("PC=0200")) << "the S9 record's address: the load went through\n"
                                               << d.vok->screen_text();
}

TEST(DownloadThroughEvmsim, ABadChecksumInTheThirdRecordStopsTheSending) {
  const std::string file = srecords(1200, 2);
  EvmsimDownload d(file);
  ASSERT_TRUE(d.start());
  d.vok->type("\x14");
  const std::string how = "Download stopped by the EVM's error";
  ASSERT_TRUE(d.vok->wait_for_text(how, 10000)) << d.vok->screen_text();
  EXPECT_NE(d.vok->screen_text().find("LOAD ERROR - RETRY"), std::string::npos);
  EXPECT_NE(d.vok->screen_text().find("Last character sent = ("), std::string::npos);
  unsigned sent = 0, size = 0;
  ASSERT_TRUE(summary_figures(*d.vok, how, &sent, &size)) << d.vok->screen_text();
  EXPECT_EQ(size, file.size());
  // Three records had reached the monitor; beyond them no more than the ring and a FIFO.
  EXPECT_LT(sent, 3 * 43 + kTransmitRing + 100) << "sent " << sent;
  // The monitor drops what comes until the line has been quiet, then gives its prompt.
  ASSERT_TRUE(d.vok->wait_until([&] { return prompt_after_load_error(*d.vok); }))
      << d.vok->screen_text();
  d.vok->type("rd\r");
  EXPECT_TRUE(d.vok->wait_for_text("PC=")) << "the monitor takes commands again";
}

// The records as they are, and with 100 empty lines after each, where a stop nearly
// always falls between two records: it still ends the monitor's load with its error.
std::string spaced_records(const std::string& records) {
  std::string text;
  for (size_t at = 0; at < records.size();) {
    size_t end = records.find('\n', at) + 1;
    text += records.substr(at, end - at) + std::string(100, '\n');
    at = end;
  }
  return text;
}

TEST(DownloadThroughEvmsim, CtrlCASecondIntoALongFileStopsItAndTypedKeysWait) {
  for (const std::string& file : {srecords(1200), spaced_records(srecords(1200))}) {
    EvmsimDownload d(file);
    ASSERT_TRUE(d.start());
    d.vok->type("\x14");
    int64_t began = steady_ms();
    ASSERT_TRUE(d.vok->wait_until([&] { return steady_ms() - began >= 500; }, 2000));
    d.vok->type("rd");  // typed while the board is busy: kept for the command line
    ASSERT_TRUE(d.vok->wait_until([&] { return steady_ms() - began >= 1000; }, 2000));
    d.vok->type("\x03");
    int64_t broke = steady_ms();
    const std::string how = "Download stopped by Ctrl-C";
    ASSERT_TRUE(d.vok->wait_for_text(how, 5000)) << d.vok->screen_text();
    EXPECT_LT(steady_ms() - broke, 2000) << "the drain lasts about a ring of line time";
    unsigned sent = 0, size = 0;
    ASSERT_TRUE(summary_figures(*d.vok, how, &sent, &size));
    EXPECT_LT(sent, kLineBytesPerSecond * 2 + kTransmitRing) << "sent " << sent;
    // The cut record ends the monitor's load with its error, then its prompt.
    ASSERT_TRUE(d.vok->wait_until([&] { return prompt_after_load_error(*d.vok); }))
        << d.vok->screen_text();
    d.vok->type("\r");  // Enter alone: the command line holds the "rd" typed before
    EXPECT_TRUE(d.vok->wait_for_text("PC=")) << d.vok->screen_text();
  }
}

// Two CNTL_T 0.2 s apart around the Ctrl-C that stops the first: the second comes while
// the monitor is still in the first one's load error.
TEST(DownloadThroughEvmsim, ACntlTJustAfterTheCtrlCThatStoppedOneLoadsTheWholeFile) {
  const std::string file = srecords(70);
  EvmsimDownload d(file);
  ASSERT_TRUE(d.start());
  d.vok->type("\x14");
  unsigned sent = 0, size = 0;
  ASSERT_TRUE(d.vok->wait_until(
      [&] {
        return std::sscanf(d.vok->screen_row(25).c_str(), "Download: %u of %u", &sent, &size) ==
                   2 &&
               sent >= 500;
      },
      5000))
      << d.vok->screen_text();
  d.vok->type("\x03");
  int64_t broke = steady_ms();
  ASSERT_TRUE(d.vok->wait_until([&] { return steady_ms() - broke >= 200; }, 1000));
  d.vok->type("\x14");
  ASSERT_TRUE(d.vok->wait_for_text("Download stopped by Ctrl-C", 5000)) << d.vok->screen_text();
  d.vok->type("rd");  // typed while the board answers the first and takes the second
  const std::string how = "Download ended at the end of the file";
  ASSERT_TRUE(d.vok->wait_for_text(how, 15000)) << d.vok->screen_text();
  ASSERT_TRUE(summary_figures(*d.vok, how, &sent, &size)) << d.vok->screen_text();
  EXPECT_EQ(sent, file.size());
  d.vok->type("\r");  // the command line holds the "rd" typed meanwhile
  EXPECT_TRUE(d.vok->wait_for_text("PC=0200"))
      << "the second load reached the monitor whole, its S9 record too\n"
      << d.vok->screen_text();
}

}  // namespace
