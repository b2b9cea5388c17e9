// The EVM stops answering part way through every command that waits for it: each comes
// back within its time-out, says so where it waited for an answer, and the program
// takes the next command.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "e2e/fault_session.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/temp_folder.h"

namespace {

constexpr char kNoAnswer[] = "No answer from the EVM.  -- Strike any key.";
constexpr int kAnswerTimeoutMs = 3000;
// What a loaded machine may add to a time-out; well short of a second time-out.
constexpr int kSlackMs = 2000;

TEST(FaultSilentEvm, MemoryReadsAndWritesGiveUpAfterThreeSeconds) {
  struct Case {
    std::string line;
    int answers;           // lines the monitor answers before it falls silent
    std::string md_reply;  // when set, the whole reply to md (cut short)
    const char* why;
  };
  const Case cases[] = {
      {"fdat start\r", 0, "", "fdat: no reply to md at all"},
      {"ffdat gain\r", 0, "", "ffdat: no reply to md at all"},
      {"fdat start\r", 1, "md 0100\r\n0100 3F C0", "fdat: the dump stops before its prompt"},
      {"ffdat gain\r", 1, "md 0200\r", "ffdat: only the echo of the command"},
      {"dfto 1.5 start\r", 0, "", "dfto: silent at the mm line"},
      {"dfto 1.5 start\r", 2, "", "dfto: silent after the first byte line"},
      {"dfto 1.5 start\r", 4, "", "dfto: silent at the last byte"},
      {"dffto -2.5 gain\r", 0, "", "dffto: silent at the mm line"},
      {"dffto -2.5 gain\r", 3, "", "dffto: silent in the middle"},
      {"dffto -2.5 gain\r", 5, "", "dffto: silent at the sign byte"},
  };
  // Each case waits out the real time-out: they run side by side, each with its own vok
  // and monitor, timed from its own line.
  constexpr size_t kCases = sizeof cases / sizeof cases[0];
  std::vector<std::unique_ptr<MonitorSession>> sessions;
  std::vector<VokSession*> voks;
  for (const Case& c : cases) {
    sessions.push_back(std::make_unique<MonitorSession>());
    voks.push_back(sessions.back()->vok.get());
    ASSERT_TRUE(reach_symbolic_mode(*voks.back())) << c.why;
  }
  int64_t started[kCases];
  int64_t waited[kCases];
  for (size_t i = 0; i < kCases; ++i) {
    sessions[i]->monitor.answers_left = cases[i].answers;
    sessions[i]->monitor.md_reply = cases[i].md_reply;
    started[i] = steady_ms();
    waited[i] = -1;
    voks[i]->type(cases[i].line);
  }
  int longest = 0;
  for (const Case& c : cases) longest = std::max(longest, kAnswerTimeoutMs * (c.answers + 1));
  wait_until_all(
      voks,
      [&] {
        bool all = true;
        for (size_t i = 0; i < kCases; ++i) {
          if (waited[i] < 0 && voks[i]->screen_text().find(kNoAnswer) != std::string::npos)
            waited[i] = steady_ms() - started[i];
          all = all && waited[i] >= 0;
        }
        return all;
      },
      longest + kSlackMs);
  for (size_t i = 0; i < kCases; ++i) {
    const Case& c = cases[i];
    VokSession& vok = *voks[i];
    ASSERT_GE(waited[i], 0) << c.why << "\n" << vok.screen_text();
    EXPECT_GE(waited[i], kAnswerTimeoutMs - 100) << c.why << ": gave up before the time-out";
    // Each answered line may take the monitor a moment; the silence itself ends at 3 s.
    EXPECT_LT(waited[i], kAnswerTimeoutMs + kSlackMs) << c.why;
    sessions[i]->monitor.answers_left = -1;
    vok.type(" ");
    EXPECT_TRUE(fault::takes_commands(vok, static_cast<int>(i) + 1)) << c.why;
  }
}

TEST(FaultSilentEvm, DialoguesAreLeftByATypedPoint) {
  struct Case {
    std::string line;
    int answers;
    std::string sent;  // what the EVM receives up to the point
    const char* why;
  };
  const Case cases[] = {
      {"mm start\r", 0, "mm 0100\r\n12\r.", "mm: silent from the start"},
      {"mm start\r", 2, "mm 0100\r\n12\r.", "mm: silent after the first byte"},
      {"asm gain\r", 0, "asm 0200\r\n12\r.", "asm: silent from the start"},
      {"rm\r", 0, "rm\r\n12\r.", "rm: silent from the start"},
  };
  int number = 100;
  for (const Case& c : cases) {
    MonitorSession s;
    ASSERT_TRUE(reach_symbolic_mode(*s.vok)) << c.why;
    s.monitor.answers_left = c.answers;
    s.vok->type(c.line);
    s.vok->type("12\r");
    ASSERT_TRUE(s.vok->wait_for_evm("12\r")) << c.why;
    int64_t started = steady_ms();
    s.vok->type(".");
    ASSERT_TRUE(s.vok->wait_for_evm(c.sent + "\r\n")) << c.why << ": " << s.vok->evm_received();
    EXPECT_LT(steady_ms() - started, 1000) << c.why << ": the point did not end it at once";
    EXPECT_TRUE(fault::takes_commands(*s.vok, number++)) << c.why;
  }
}

TEST(FaultSilentEvm, BreakpointsAreSentToASilentEvm) {
  MonitorSession s;
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  s.monitor.answers_left = 0;
  s.vok->type("br\r");
  ASSERT_TRUE(s.vok->wait_for_text("Break Point Table"));
  s.vok->type("start");
  s.vok->type("\x14");    // CNTL_T: the row on
  s.vok->type("\x1bOP");  // F1: save and send
  ASSERT_TRUE(s.vok->wait_for_evm("nobr\r\nbr 0100\r\n", 3000)) << s.vok->evm_received();
  EXPECT_TRUE(fault::takes_commands(*s.vok, 200));
}

TEST(FaultSilentEvm, DownloadToAnEvmThatTakesButNeverAnswers) {
  MonitorSession s;
  std::string records;
  for (int i = 0; i < 200; ++i) records += "S1130100FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEB\n";
  s.folder.write("t.mot", records + "S9030000FC\n");
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  s.monitor.answers_left = 0;
  s.vok->type("\x14");  // CNTL_T
  ASSERT_TRUE(s.vok->wait_for_evm("S9030000FC\r\n", 10000));
  EXPECT_TRUE(fault::takes_commands(*s.vok, 300));
}

// Bytes the board's end of a pseudo-terminal holds unread.
int unread_bytes(int master) {
  int count = 0;
  return ioctl(master, FIONREAD, &count) == 0 ? count : -1;
}

// An EVM that takes nothing: while the board's end of the pseudo-terminal is not read,
// the line's bytes pile up in it at the line's pace; then its output is stopped, as a
// line held by flow control is, and the device takes nothing more. The download stops a
// stall time-out after that, with its message.
TEST(FaultSilentEvm, DownloadToAnEvmThatTakesNothingStops) {
  TempFolder folder;
  std::string records;
  for (int i = 0; i < 20000; ++i) records += "S1130100FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEB\n";
  folder.write("t.mot", records + "S9030000FC\n");
  folder.write("t.sym", "START 0100\n");
  PseudoTerminal deaf_evm;  // held, never read until the end
  deaf_evm.hold_slave_raw();
  VokOptions options;
  options.working_directory = folder.path();
  options.evm_port = false;
  options.environment["VOK_COM1"] = deaf_evm.slave_path();
  VokSession vok(options);
  ASSERT_TRUE(reach_symbolic_mode(vok));
  constexpr int kStallMs = 5000;
  constexpr int kLineBytesPerSecond = 960;
  constexpr int kPacedBytes = 2 * kLineBytesPerSecond;  // two seconds of the line
  vok.type("\x14");
  ASSERT_TRUE(vok.wait_until([&] { return unread_bytes(deaf_evm.master()) > 0; }, 5000));
  int64_t first_ms = steady_ms();
  int first = unread_bytes(deaf_evm.master());
  ASSERT_TRUE(vok.wait_until([&] { return unread_bytes(deaf_evm.master()) >= first + kPacedBytes; },
                             4 * 2000));
  int64_t paced_ms = steady_ms() - first_ms;
  int paced = unread_bytes(deaf_evm.master()) - first;
  // An idle line takes a FIFO of 32 bytes at once (the file's first bytes, and the
  // commands' before them); after that the line's own pace.
  EXPECT_GE(paced_ms, (paced - 2 * 32) * 1000 / kLineBytesPerSecond)
      << "the line went faster than 9600 baud: " << paced << " bytes in " << paced_ms << " ms";

  ASSERT_EQ(tcflow(deaf_evm.held_slave(), TCOOFF), 0);
  int64_t stopped_ms = steady_ms();
  ASSERT_TRUE(vok.wait_for_text("The EVM is not taking data: the download has stopped.",
                                2 * kStallMs + kSlackMs))
      << vok.screen_text();
  int64_t waited = steady_ms() - stopped_ms;
  EXPECT_GE(waited, kStallMs - 100) << "the stall time-out counts from the last byte taken";
  EXPECT_LT(waited, kStallMs + kSlackMs) << "the stall was noticed late";
  ASSERT_EQ(tcflow(deaf_evm.held_slave(), TCOON), 0);
  char buffer[4096];
  struct pollfd ready = {deaf_evm.master(), POLLIN, 0};
  while (poll(&ready, 1, 200) > 0 && read(deaf_evm.master(), buffer, sizeof buffer) > 0) {
  }
  EXPECT_TRUE(vok.wait_for_text("Download stopped: the line took no data")) << vok.screen_text();
  vok.type(" ");
  EXPECT_TRUE(fault::takes_commands(vok, 400));
}

}  // namespace
