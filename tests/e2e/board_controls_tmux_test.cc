// What a board sends cannot reach past the screen: vok runs inside a real terminal
// (tmux, which keeps a title, a clipboard and the modes of keys and mouse, and tells
// them through its format variables and buffers), on a line whose other end is the
// test's, and the board sends what would change them.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/detached_process.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace {

// A tmux server of the test's own (its socket in the test's folder) with one window of
// 80x24 in which vok runs on the line.
class TmuxVok {
 public:
  explicit TmuxVok(const std::string& line) {
    socket_ = folder_.file("tmux.sock");
    folder_.write("t.sym", "");
    int status = -1;
    run_shell_command(tmux() + " -f /dev/null new-session -d -x 80 -y 24 -c " +
                          shell_quoted(folder_.path()) + " " +
                          shell_quoted(std::string(VOK_BINARY) + " " + line) + " \\; " +
                          "set-option -g set-clipboard on \\; set-option -g allow-rename off",
                      &status);
    ready_ = status == 0;
  }
  ~TmuxVok() {
    int status = -1;
    run_shell_command(tmux() + " kill-server 2>/dev/null", &status);
  }
  bool ready() const { return ready_; }
  // What tmux says of its pane, by a format ("#{pane_title}").
  std::string format(const std::string& text) const {
    int status = -1;
    std::string said =
        run_shell_command(tmux() + " display-message -p " + shell_quoted(text), &status);
    if (!said.empty() && said.back() == '\n') said.pop_back();
    return said;
  }
  // The screen's text; with attributes, the sequences that set them as well (the
  // line-drawing set as SO).
  std::string screen(bool attributes = false) const {
    int status = -1;
    return run_shell_command(tmux() + " capture-pane -p" + (attributes ? " -e" : ""), &status);
  }
  // The newest paste buffer; empty when there is none.
  std::string clipboard() const {
    int status = -1;
    std::string text = run_shell_command(tmux() + " show-buffer 2>/dev/null", &status);
    return status == 0 ? text : "";
  }
  void keys(const std::string& keys) const {
    int status = -1;
    run_shell_command(tmux() + " send-keys " + keys, &status);
  }
  // Waits until the screen shows text, looking every 20 ms for at most 10 s.
  bool wait_for(const std::string& text) const {
    int64_t deadline = monotonic_ms() + 10000;
    while (screen().find(text) == std::string::npos) {
      if (monotonic_ms() > deadline) return false;
      poll(nullptr, 0, 20);
    }
    return true;
  }

 private:
  std::string tmux() const { return "tmux -S " + shell_quoted(socket_); }
  TempFolder folder_;
  std::string socket_;
  bool ready_ = false;
};

// The EVM's end of a line: a pseudo-terminal whose other side vok opens.
struct BoardLine {
  BoardLine() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
  }
  ~BoardLine() {
    if (master >= 0) close(master);
  }
  void send(const std::string& bytes) const {
    ssize_t n = write(master, bytes.data(), bytes.size());
    (void)n;
  }
  int master = -1;
  std::string path;
};

TEST(BoardControlsInATerminal, NoTitleClipboardOrModeOfTheBoardsReachesTheTerminal) {
  if (!on_path("tmux")) GTEST_SKIP() << "tmux is not installed";
  const std::string hostile =
      "\x1b]0;pwned\x07"                  // the window's title
      "\x1b]2;pwned too\x1b\\"            // again, ended by ST
      "\x1b]52;c;ZWNobyBwd25lZA==\x07"    // the clipboard: "echo pwned"
      "\x1bP1$r0m\x1b\\"                  // a device control string
      "\x1b_an application string\x1b\\"  // APC
      "\x1b[?1049h"                       // the alternate screen
      "\x1b[?1000h\x1b[?1006h"            // mouse reports
      "\x1b[?1h\x1b="                     // application cursor keys and keypad
      "\x1b[4h";                          // insert mode
  for (bool native : {false, true}) {
    const char* mode = native ? "native" : "symbolic";
    BoardLine board;
    ASSERT_FALSE(board.path.empty());
    TmuxVok vok(board.path);
    ASSERT_TRUE(vok.ready()) << mode;
    ASSERT_TRUE(vok.wait_for("CNTL_X Exits")) << mode << vok.screen();
    if (native) {
      vok.keys("C-n");
      ASSERT_TRUE(vok.wait_for("switches PC to `symbolic' mode")) << vok.screen();
    }
    const std::string title = vok.format("#{pane_title}");
    board.send("\r\n" + hostile + "plain text shown\r\n");
    ASSERT_TRUE(vok.wait_for("plain text shown")) << mode << vok.screen();
    EXPECT_EQ(vok.format("#{pane_title}"), title) << mode;
    EXPECT_EQ(vok.clipboard(), "") << mode;
    EXPECT_EQ(vok.format("#{alternate_on}#{mouse_any_flag}#{mouse_sgr_flag}"), "000") << mode;
    EXPECT_EQ(vok.format("#{keypad_cursor_flag}#{keypad_flag}#{insert_flag}"), "000") << mode;
    EXPECT_EQ(vok.screen().find("pwned"), std::string::npos) << mode << vok.screen();
  }
}

// A board's full-screen menu, drawn with cursor moves, erase, colours, a scroll region
// and line drawing, stands on the screen as the board drew it in native mode.
TEST(BoardControlsInATerminal, ABoardsFullScreenMenuIsDrawnInNativeMode) {
  if (!on_path("tmux")) GTEST_SKIP() << "tmux is not installed";
  BoardLine board;
  ASSERT_FALSE(board.path.empty());
  TmuxVok vok(board.path);
  ASSERT_TRUE(vok.ready());
  ASSERT_TRUE(vok.wait_for("CNTL_X Exits")) << vok.screen();
  vok.keys("C-n");
  ASSERT_TRUE(vok.wait_for("switches PC to `symbolic' mode")) << vok.screen();
  board.send(
      "\x1b[2J\x1b[1;1H\x1b[1;33mBOARD MENU\x1b[0m"
      "\x1b[4;10H1 Run\x1b[5;10H2 Step\x1b[6;10H\x1b[7m3 Quit\x1b[0m"
      "\x1b[8;10H\x1b(0qqqq\x1b(B\x1b[10;1Hchoice?\x1b[K");
  ASSERT_TRUE(vok.wait_for("choice?")) << vok.screen();
  const std::string screen = vok.screen();
  std::vector<std::string> rows;
  for (size_t from = 0; from <= screen.size();) {
    size_t end = screen.find('\n', from);
    if (end == std::string::npos) end = screen.size();
    rows.push_back(screen.substr(from, end - from));
    from = end + 1;
  }
  ASSERT_GE(rows.size(), 10u) << screen;
  EXPECT_EQ(rows[0], "BOARD MENU");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[3], "         1 Run");
  EXPECT_EQ(rows[4], "         2 Step");
  EXPECT_EQ(rows[5], "         3 Quit");
  EXPECT_EQ(rows[7], "         qqqq");
  EXPECT_NE(vok.screen(true).find("\x0eqqqq"), std::string::npos) << "in the line-drawing set";
  EXPECT_EQ(rows[9], "choice?");
}

}  // namespace
