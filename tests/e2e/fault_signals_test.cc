// SIGTERM, SIGHUP and SIGSEGV wherever the program may be: idle in symbolic mode, in a
// form, in a monitor dialogue, waiting for the EVM, in a message box. The terminal comes
// back to the user every time; the ending signals go through the normal shut-down, the
// crash ends with its signal. (Native mode is covered with the native loop's tests.)
#include <signal.h>

#include <functional>
#include <string>

#include "e2e/fault_session.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"

namespace {

struct Place {
  const char* name;
  std::function<void(MonitorSession&)> enter;  // brings the program there
};

// The text is on the screen, and vok has gone on to wait for the next key: it sleeps
// (an idle vok waits without spinning), so the signal finds it in that wait.
void wait_for(MonitorSession& s, const std::string& text) {
  ASSERT_TRUE(s.vok->wait_for_text(text)) << s.vok->screen_text();
  ASSERT_TRUE(s.vok->wait_until([&] { return process_state(s.vok->pid()) == 'S'; }))
      << "vok waits for a key";
}

const Place kPlaces[] = {
    {"symbolic mode, idle", [](MonitorSession&) {}},
    {"symbolic mode, half a line typed",
     [](MonitorSession& s) {
       s.vok->type("md sta");
       wait_for(s, "md sta");
     }},
    {"File Names Form",
     [](MonitorSession& s) {
       s.vok->type("\x06");
       wait_for(s, "Abort and Exit");
       s.vok->type("half.mo");
     }},
    {"Break Point Table form",
     [](MonitorSession& s) {
       s.vok->type("br\r");
       wait_for(s, "Active Breaks = 0");
       s.vok->type("sta");
     }},
    {"mm dialogue",
     [](MonitorSession& s) {
       s.vok->type("sym on\r");
       wait_for(s, " = on");
       s.vok->type("mm start\r");
       wait_for(s, "0100 <start> 00 $");  // the mm prompt, its symbol beside it
     }},
    {"waiting for the EVM's answer",
     [](MonitorSession& s) {
       s.monitor.answers_left = 0;
       s.vok->type("fdat start\r");
       ASSERT_TRUE(s.vok->wait_for_evm("md 0100\r\n"));
     }},
    {"message box",
     [](MonitorSession& s) {
       s.vok->type("adr nosuch\r");
       wait_for(s, "Strike any key.");
     }},
};

TEST(FaultSignals, TerminalIsRestoredWhereverTheSignalFindsTheProgram) {
  struct Signal {
    int number;
    int status;      // the exit status, or 128 + the signal for a crash
    bool shut_down;  // through the normal shut-down: sign-off and settings saved
  };
  const Signal signals[] = {{SIGTERM, 0, true}, {SIGHUP, 0, true}, {SIGSEGV, 128 + SIGSEGV, false}};
  for (const Place& place : kPlaces) {
    for (const Signal& sig : signals) {
      std::string where = std::string(place.name) + ", signal " + std::to_string(sig.number);
      MonitorSession s;
      ASSERT_TRUE(reach_symbolic_mode(*s.vok)) << where;
      place.enter(s);
      ASSERT_FALSE(::testing::Test::HasFatalFailure()) << where;
      s.vok->send_signal(sig.number);
      EXPECT_EQ(s.vok->wait_exit(10000), sig.status) << where;
      EXPECT_TRUE(s.vok->read_all_written());
      EXPECT_TRUE(same_terminal_mode(s.vok->terminal_mode(), s.vok->initial_mode())) << where;
      // Cursor keys and keypad set back, and the title given back, a crash included.
      EXPECT_NE(s.vok->output().find("\x1b[?1l\x1b>"), std::string::npos) << where;
      EXPECT_NE(s.vok->output().find("\x1b[23;0t"), std::string::npos) << where;
      EXPECT_EQ(s.vok->screen_text().find("Thank you") != std::string::npos, sig.shut_down)
          << where << "\n"
          << s.vok->screen_text();
      std::string settings = s.folder.read("vok.prf");
      if (sig.shut_down) {
        EXPECT_EQ(settings.rfind("Data File for VOK - Zavex, Inc.\r\nload,", 0), 0u) << where;
      } else {
        EXPECT_EQ(settings, "") << where << ": a crash writes no settings";
      }
    }
  }
}

}  // namespace
