// The break key, the signals and the terminal, with vok where users put it: in a
// pipeline, in a process group shared with a board, as a job of a shell that stops and
// continues it, beside a shell of its own that dies. Whatever happens, nothing outside
// vok is hit by its break key and the terminal comes back as it was.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/fault_session.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/help_lines.h"
#include "support/mode_steps.h"
#include "support/monitor_session.h"
#include "support/temp_folder.h"

namespace {

VokOptions job_options() {
  VokOptions options;
  options.as_job = true;
  return options;
}

bool alive(pid_t pid) {
  char state = process_state(pid);
  return state != 0 && state != 'Z';
}

// Whether a signal reached pid: it is gone, or the signal waits to be taken (sent to
// its process group, or to it alone). No waiting: a signal a key raised is sent the
// moment the terminal reads the key, before the program reads it.
bool hit_by(pid_t pid, int signal_number) {
  if (!alive(pid)) return true;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    unsigned long long pending = std::stoull(line.substr(7), nullptr, 16);
    if ((pending >> (signal_number - 1)) & 1) return true;
  }
  return false;
}

bool raw(const struct termios& mode) { return (mode.c_lflag & (ICANON | ECHO | ISIG)) == 0; }

// The whole mode, as `stty -g` shows it, is the one vok found.
::testing::AssertionResult mode_as_found(VokSession& vok) {
  std::string now = stty_g(vok.terminal_mode());
  std::string before = stty_g(vok.initial_mode());
  if (now == before) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "mode " << now << ", found " << before;
}

bool settings_saved(MonitorSession& s) {
  return s.folder.read("vok.prf").rfind("Data File for VOK - Zavex, Inc.\r\n", 0) == 0;
}

TEST(TerminalSignals, CtrlCInAPipelineReachesNeitherTeeNorAnythingElse) {
  VokOptions options = job_options();
  options.output_through = {"tee", "log"};
  MonitorSession s(options);
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  ASSERT_GT(s.vok->output_pid(), 0);
  s.vok->type("\x03");
  ASSERT_TRUE(s.vok->wait_for_evm("\r\n")) << "the break sends CR LF to the EVM";
  EXPECT_FALSE(hit_by(s.vok->output_pid(), SIGINT)) << "tee was hit by the break key";
  ASSERT_TRUE(s.vok->running());
  EXPECT_TRUE(fault::takes_commands(*s.vok, 5));
  EXPECT_TRUE(alive(s.vok->output_pid())) << "tee is still there a command later";
  s.vok->type("\x18");
  EXPECT_EQ(s.vok->wait_exit(), 0);
  EXPECT_NE(s.folder.read("log").find("Thank you"), std::string::npos) << "tee saw it all";
  EXPECT_TRUE(settings_saved(s));
}

TEST(TerminalSignals, ABoardInVoksProcessGroupSurvivesCtrlC) {
  TempFolder folder;
  VokOptions options = job_options();
  options.working_directory = folder.path();
  options.evm_port = false;
  options.environment["VOK_COM1"] = folder.file("evm");
  options.companion = {EVMSIM_BINARY, "--link", folder.file("evm"), "--baud", "9600"};
  options.start_after_path = folder.file("evm");
  VokSession vok(options);
  ASSERT_TRUE(reach_symbolic_mode(vok));
  ASSERT_GT(vok.companion_pid(), 0);
  ASSERT_EQ(getpgid(vok.pid()), vok.companion_pid()) << "one process group";
  vok.type("\x03");
  vok.type("rd\r");
  EXPECT_TRUE(vok.wait_for_text("PC=0100")) << vok.screen_text();
  EXPECT_FALSE(hit_by(vok.companion_pid(), SIGINT)) << "the board was hit by the break key";
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

TEST(TerminalSignals, SigintFromOutsideIsStillTheBreak) {
  MonitorSession s;
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  s.vok->send_signal(SIGINT);
  ASSERT_TRUE(s.vok->wait_for_evm("\r\n"));
  EXPECT_EQ(s.vok->evm_received(), "\r\n");
  EXPECT_TRUE(fault::takes_commands(*s.vok, 4));
}

// Ctrl-Space sends a NUL: one key of its own (the PC's Ctrl-@), which a form does not
// type and which takes nothing after it.
TEST(TerminalSignals, ANulKeyIsNeverJoinedToTheKeyAfterIt) {
  MonitorSession s;
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  s.vok->type("\x06");
  ASSERT_TRUE(s.vok->wait_for_text("Abort and Exit"));
  s.vok->type(std::string("\0x\0y", 4));
  EXPECT_TRUE(s.vok->wait_for_text("t.mot  xy")) << s.vok->screen_text();
}

// An ESC echoed after the message would begin a sequence that eats the next line's
// first letter; an echoed CNTL_N would switch the terminal to its G1 character set.
TEST(TerminalSignals, AMessageBoxDismissedWithAControlKeyEchoesNothing) {
  for (const char* key : {"\x1b", "\x0e"}) {
    MonitorSession s;
    ASSERT_TRUE(reach_symbolic_mode(*s.vok));
    s.vok->type("adr zzz\r");
    ASSERT_TRUE(s.vok->wait_for_text("Strike any key."));
    size_t shown = s.vok->output().size();
    s.vok->type(key);
    // The message is blanked once the key is taken (an ESC only after its 30 ms alone).
    ASSERT_TRUE(s.vok->wait_until(
        [&] { return s.vok->output().find(std::string(40, ' '), shown) != std::string::npos; }));
    EXPECT_TRUE(fault::answers(*s.vok, "adr start\r", "0100")) << int(key[0]);
    EXPECT_TRUE(s.vok->wait_for_text("adr start = 0100")) << int(key[0]) << "\n"
                                                          << s.vok->screen_text();
    const std::string prompt = "  -- Strike any key.";
    size_t end = s.vok->output().find(prompt) + prompt.size();
    EXPECT_EQ(s.vok->output().substr(end, 2), "\r\n") << "the key was echoed: " << int(key[0]);
  }
}

TEST(TerminalSignals, EndingSignalsGoThroughTheNormalShutDown) {
  for (int signal_number :
       {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGRTMIN + 2}) {
    MonitorSession s;
    ASSERT_TRUE(reach_symbolic_mode(*s.vok)) << signal_number;
    s.vok->send_signal(signal_number);
    EXPECT_EQ(s.vok->wait_exit(), 0) << signal_number;
    EXPECT_TRUE(s.vok->read_all_written());
    EXPECT_TRUE(mode_as_found(*s.vok)) << signal_number;
    EXPECT_NE(s.vok->screen_text().find("Thank you"), std::string::npos) << signal_number;
    EXPECT_TRUE(settings_saved(s)) << signal_number;
  }
}

TEST(TerminalSignals, SigpipeIsIgnored) {
  MonitorSession s;
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  s.vok->send_signal(SIGPIPE);
  EXPECT_TRUE(fault::takes_commands(*s.vok, 7));
  s.vok->type("\x18");
  EXPECT_EQ(s.vok->wait_exit(), 0);
  EXPECT_TRUE(s.vok->read_all_written());
  EXPECT_TRUE(mode_as_found(*s.vok));
}

TEST(TerminalSignals, AScreenThatCannotBeWrittenEndsVokThroughTheShutDown) {
  VokOptions options = job_options();
  options.output_through = {"cat"};
  MonitorSession s(options);
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  kill(s.vok->output_pid(), SIGKILL);  // the reader of vok's output is gone
  ASSERT_TRUE(s.vok->wait_until([&] { return !alive(s.vok->output_pid()); }));
  s.vok->type("toh 5\r");
  EXPECT_EQ(s.vok->wait_exit(), 0);
  EXPECT_TRUE(mode_as_found(*s.vok));
  EXPECT_TRUE(settings_saved(s));
}

struct Place {
  const char* name;
  void (*enter)(MonitorSession&);
};

void wait_for(MonitorSession& s, const std::string& text) {
  ASSERT_TRUE(s.vok->wait_for_text(text)) << s.vok->screen_text();
}

// The place is reached: text stands just before the cursor, where the last thing drawn
// (the echo of the last key, the message's last words) leaves it.
void wait_for_cursor_after(MonitorSession& s, const std::string& text) {
  const int length = static_cast<int>(text.size());
  ASSERT_TRUE(s.vok->wait_until([&] {
    const int column = s.vok->cursor_column() - length;
    return column >= 1 && s.vok->screen_at(s.vok->cursor_row(), column, length) == text;
  })) << "the cursor after \""
      << text << "\"\n"
      << s.vok->screen_text();
}

const Place kPlaces[] = {
    {"symbolic mode, half a line typed",
     [](MonitorSession& s) {
       s.vok->type("toh 1");
       wait_for_cursor_after(s, "toh 1");
     }},
    {"File Names Form, a name half typed",
     [](MonitorSession& s) {
       s.vok->type("\x06");
       wait_for(s, "Abort and Exit");
       s.vok->type("half.mo");
       wait_for_cursor_after(s, "half.mo");
     }},
    {"Break Point Table",
     [](MonitorSession& s) {
       s.vok->type("br\r");
       wait_for(s, "Active Breaks = 0");
       s.vok->type("sta");
       wait_for_cursor_after(s, "sta");
     }},
    {"message box",
     [](MonitorSession& s) {
       s.vok->type("adr nosuch\r");
       wait_for_cursor_after(s, "Strike any key.");
     }},
};

// Stopped from outside, vok gives the terminal back as it found it; continued, it takes
// raw mode again and draws the screen as it stood, though the shell cleared it meanwhile.
TEST(TerminalSignals, StopGivesTheTerminalBackAndContinueRedrawsTheScreen) {
  for (const Place& place : kPlaces) {
    MonitorSession s(job_options());
    ASSERT_TRUE(reach_symbolic_mode(*s.vok)) << place.name;
    place.enter(s);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << place.name;
    std::string before = s.vok->screen_text();
    int row = s.vok->cursor_row(), column = s.vok->cursor_column();

    s.vok->send_signal(SIGTSTP);
    ASSERT_TRUE(s.vok->wait_until([&] { return process_state(s.vok->pid()) == 'T'; }))
        << place.name;
    EXPECT_TRUE(s.vok->read_all_written());
    EXPECT_TRUE(mode_as_found(*s.vok)) << place.name;
    s.vok->feed_screen("\x1b[2J\x1b[H$ ");  // the shell's screen while vok is stopped

    s.vok->send_signal(SIGCONT);
    EXPECT_TRUE(s.vok->wait_until([&] { return s.vok->screen_text() == before; }))
        << place.name << "\n"
        << s.vok->screen_text();
    EXPECT_EQ(s.vok->cursor_row(), row) << place.name;
    EXPECT_EQ(s.vok->cursor_column(), column) << place.name;
    EXPECT_TRUE(s.vok->wait_until([&] { return raw(s.vok->terminal_mode()); })) << place.name;
  }
  // And the half-typed line is still there to be finished.
  MonitorSession s(job_options());
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  kPlaces[0].enter(s);
  s.vok->send_signal(SIGTSTP);
  ASSERT_TRUE(s.vok->wait_until([&] { return process_state(s.vok->pid()) == 'T'; }));
  s.vok->send_signal(SIGCONT);
  ASSERT_TRUE(s.vok->wait_until([&] { return raw(s.vok->terminal_mode()); }));
  EXPECT_TRUE(fault::answers(*s.vok, "6\r", " = 0000:0010"));
}

TEST(TerminalSignals, TtinAndTtouStopLikeTstp) {
  for (int signal_number : {SIGTTIN, SIGTTOU}) {
    MonitorSession s(job_options());
    ASSERT_TRUE(reach_symbolic_mode(*s.vok));
    s.vok->send_signal(signal_number);
    ASSERT_TRUE(s.vok->wait_until([&] { return process_state(s.vok->pid()) == 'T'; }))
        << signal_number;
    EXPECT_TRUE(s.vok->read_all_written());
    EXPECT_TRUE(mode_as_found(*s.vok)) << signal_number;
    s.vok->send_signal(SIGCONT);
    ASSERT_TRUE(s.vok->wait_until([&] { return raw(s.vok->terminal_mode()); })) << signal_number;
    EXPECT_TRUE(fault::takes_commands(*s.vok, 9)) << signal_number;
  }
}

// A session without a job-control shell discards the stop; vok must not be left in the
// mode it gave back for it.
TEST(TerminalSignals, AStopThatNoShellCarriesOutLeavesVokRunningInRawMode) {
  MonitorSession s;
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  size_t from = s.vok->output().size();
  s.vok->send_signal(SIGTSTP);
  // The terminal was given back for the stop (the sequences of the hand-back came), and
  // then taken again; keys typed in between would meet the user's own mode.
  ASSERT_TRUE(s.vok->wait_until(
      [&] { return s.vok->output().find("\x1b[?25h\x0f", from) != std::string::npos; }));
  ASSERT_TRUE(s.vok->wait_until([&] { return raw(s.vok->terminal_mode()); }));
  EXPECT_TRUE(fault::takes_commands(*s.vok, 6));
  EXPECT_TRUE(raw(s.vok->terminal_mode()));
  EXPECT_NE(process_state(s.vok->pid()), 'T');
}

// bash and dash take the terminal for a process group of their own; killed, they never
// give it back, and vok must take it before it reads a key.
TEST(TerminalSignals, AKilledShellLeavesTheTerminalToVok) {
  for (const char* shell : {"/bin/bash", "/bin/dash"}) {
    if (access(shell, X_OK) != 0) continue;
    TempFolder home;  // no start-up files of the user's
    VokOptions options;
    options.environment["VOK_SHELL"] = shell;
    options.environment["HOME"] = home.path();
    MonitorSession s(options);
    ASSERT_TRUE(reach_symbolic_mode(*s.vok)) << shell;
    s.vok->type("\x04");
    pid_t child = -1;
    ASSERT_TRUE(s.vok->wait_until([&] {
      std::vector<pid_t> children = child_processes(s.vok->pid());
      if (children.size() == 1) child = children[0];
      return child > 0 && s.vok->foreground_group() == child;
    })) << shell
        << " did not take the terminal\n"
        << s.vok->screen_text();
    kill(child, SIGKILL);
    EXPECT_TRUE(s.vok->wait_until([&] { return s.vok->foreground_group() == s.vok->pid(); }))
        << shell;
    ASSERT_TRUE(s.vok->wait_for_text(kSymbolicModeHelpLine)) << shell;
    EXPECT_TRUE(fault::takes_commands(*s.vok, 8)) << shell;
    EXPECT_TRUE(s.vok->running()) << shell;
    EXPECT_TRUE(raw(s.vok->terminal_mode())) << shell;
  }
}

// What the board may switch on in native mode (a hidden cursor, a scroll region, the
// line-drawing set) is switched off at exit, and what it may not (the alternate screen,
// mouse reports, no auto-wrap, insert mode) never reaches the terminal: only that, no
// full reset that would clear the user's scroll-back, and the cursor stays where the
// sign-off left it.
TEST(TerminalSignals, WhatTheBoardSetOnTheTerminalIsUndoneAtExit) {
  MonitorSession s;
  ASSERT_TRUE(reach_native_mode(*s.vok));
  s.vok->evm_send("\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?7l\x1b[4h\x1b[5;10r\x1b)0\x0e");
  ASSERT_TRUE(s.vok->wait_until([&] { return !s.vok->cursor_visible(); }));
  EXPECT_FALSE(s.vok->alternate_screen());
  EXPECT_EQ(s.vok->mouse_mode(), 0);
  s.vok->type("\x18");
  ASSERT_EQ(s.vok->wait_exit(), 0);
  EXPECT_TRUE(s.vok->read_all_written());
  EXPECT_FALSE(s.vok->alternate_screen());
  EXPECT_TRUE(s.vok->cursor_visible());
  EXPECT_EQ(s.vok->mouse_mode(), 0);
  EXPECT_EQ(s.vok->output().find("\x1b"
                                 "c"),
            std::string::npos)
      << "no full reset";
  // Cursor keys and keypad back to their usual codes, and the title saved at the start
  // (pushed first of all) taken back last.
  const std::string& written = s.vok->output();
  EXPECT_EQ(written.find("\x1b[22;0t"), 0u);
  EXPECT_NE(written.find("\x1b[?1l\x1b>"), std::string::npos);
  EXPECT_EQ(written.rfind("\x1b[23;0t"), written.size() - 7) << "the last thing written";
  // The rest, by what text written now does.
  s.vok->feed_screen("\x1b[2J\x1b[1;79Habc");
  EXPECT_EQ(s.vok->screen_at(2, 1, 1), "c") << "auto-wrap is on";
  s.vok->feed_screen("\x1b[3;1Hxy\x1b[3;1Hz");
  EXPECT_EQ(s.vok->screen_at(3, 1, 2), "zy") << "insert mode is off";
  s.vok->feed_screen("\x1b[4;1Hq");
  EXPECT_EQ(s.vok->screen_at(4, 1, 1), "q") << "G0, not the line-drawing set of G1";
  s.vok->feed_screen("\x1b[1;1HTOP\x1b[25;1H\n");
  EXPECT_EQ(s.vok->screen_row(1), "c") << "the whole screen scrolls";
}

// Answers of the terminal to what the board asks, and mouse reports: none of their
// bytes is a key, in native mode (nothing reaches the EVM) or symbolic mode (nothing
// reaches the line).
const char* const kTerminalReplies[] = {
    "\x1b[?62;1;2;6;7;8;9c",             // device attributes
    "\x1b[>41;354;0c",                   // secondary device attributes
    "\x1b[24;80R",                       // cursor position
    "\x1bP>|XTerm(354)\x1b\\",           // terminal name and version
    "\x1bP1$r0m\x1b\\",                  // DECRQSS
    "\x1b]11;rgb:0000/0000/0000\x1b\\",  // background colour, ST
    "\x1b]10;rgb:ffff/ffff/ffff\x07",    // foreground colour, BEL
    "\x1b_Gi=31;OK\x1b\\",               // APC
    "\x1b[M #$",                         // X10 mouse
    "\x1b[<0;12;5M\x1b[<0;12;5m",        // SGR mouse
    "\x1b[32;12;5M",                     // urxvt mouse
    "\x1b[I\x1b[O",                      // focus
};

TEST(TerminalSignals, TerminalRepliesReachNeitherTheEvmNorTheLineEditor) {
  MonitorSession s;
  ASSERT_TRUE(reach_symbolic_mode(*s.vok));
  for (const char* reply : kTerminalReplies) {
    EXPECT_TRUE(fault::answers(*s.vok, std::string("toh 1") + reply + "6\r", " = 0000:0010"))
        << "symbolic mode: " << reply + 1;
  }
  s.vok->clear_evm_received();
  s.vok->type("\x0e");
  ASSERT_TRUE(s.vok->wait_for_text(kNativeModeHelpLine));
  ASSERT_TRUE(s.vok->wait_until([&] {
    return s.vok->screen_text().find(kHelpScreenLastLine) != std::string::npos &&
           s.vok->evm_received().find("\r\n") != std::string::npos;
  })) << "native mode's opening line end: "
      << s.vok->evm_received();
  for (const char* reply : kTerminalReplies) {
    s.vok->clear_evm_received();
    s.vok->type(std::string(reply) + "q");
    ASSERT_TRUE(s.vok->wait_for_evm("q")) << reply + 1;
    EXPECT_EQ(s.vok->evm_received(), "q") << "native mode: " << reply + 1;
  }
}

}  // namespace
