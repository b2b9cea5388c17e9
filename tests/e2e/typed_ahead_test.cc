// Keys typed ahead of vok's own notices against the simulated board at 9600 baud: a
// notice that needs no key (a listing that is not that of the load file, a list whose
// address does not resolve) takes none of them, so they reach the command line in order.
#include <filesystem>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "support/board_tap.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/help_lines.h"
#include "support/temp_folder.h"

namespace {

constexpr char kStale[] = "Listing (t.rst) is not that of t.mot";

// The blinker on the board and as the load file, with the listing of another program
// (examples/t.rst) beside it: older than the load file.
struct StaleListing {
  StaleListing() : board(prepare(), {"--baud", "9600", "--load", folder.file("t.mot")}) {}
  const std::string& prepare() {
    const std::string examples = std::string(VOK_SOURCE_DIR) + "/examples/";
    std::filesystem::copy_file(examples + "blink.mot", folder.file("t.mot"));
    std::filesystem::copy_file(examples + "blink.sym", folder.file("t.sym"));
    std::filesystem::copy_file(examples + "t.rst", folder.file("t.rst"));
    return folder.path();
  }
  ::testing::AssertionResult start(int rows) {
    if (!board.ready()) return ::testing::AssertionFailure() << "no board";
    VokOptions o;
    o.working_directory = folder.path();
    o.rows = rows;
    vok = std::make_unique<VokSession>(o);
    tap = std::make_unique<BoardTap>(*vok, board.link());
    if (!tap->ready()) return ::testing::AssertionFailure() << "no tap";
    return ::testing::AssertionSuccess();
  }
  // The board got line whole, and vok drew it once the board's answer came.
  ::testing::AssertionResult board_got(const std::string& line, const std::string& answer) {
    if (!vok->wait_until([&] { return tap->to_board().find(line) != std::string::npos; }, 10000))
      return ::testing::AssertionFailure() << ::testing::PrintToString(tap->to_board());
    if (!vok->wait_until([&] { return tap->from_board().find(answer) != std::string::npos; },
                         10000))
      return ::testing::AssertionFailure() << ::testing::PrintToString(tap->from_board());
    return ::testing::AssertionSuccess();
  }
  TempFolder folder;
  EvmsimRunner board;
  std::unique_ptr<VokSession> vok;
  std::unique_ptr<BoardTap> tap;
};

TEST(TypedAhead, TheStaleListingNoticeTakesNoKeyAtStartOrAfterTheForm) {
  for (int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    StaleListing s;
    ASSERT_TRUE(s.start(rows));
    // Typed as soon as the help screen stands, before the board's prompt has come.
    ASSERT_TRUE(s.vok->wait_for_text(kHelpScreenLastLine)) << s.vok->screen_text();
    s.vok->type("md 100\r");
    EXPECT_TRUE(s.board_got("md 0100\r\n", "\r\n0100 9C")) << s.vok->screen_text();
    EXPECT_TRUE(s.vok->wait_for_text(kStale)) << "the notice is a line\n" << s.vok->screen_text();
    EXPECT_NE(s.vok->screen_text().find(kSymbolicModeHelpLine), std::string::npos)
        << "below the help screen\n"
        << s.vok->screen_text();
    EXPECT_EQ(s.vok->output().find("Illegal Command"), std::string::npos);

    // CNTL_F and ESC read the files again: the notice comes again, and keys typed right
    // after ESC go to the command line.
    s.vok->type("\x06");
    ASSERT_TRUE(s.vok->wait_for_text("File Names Form")) << s.vok->screen_text();
    const size_t sent = s.tap->to_board().size();
    const size_t shown = s.vok->output().size();
    s.vok->type("\x1b");
    ASSERT_TRUE(s.vok->wait_until([&] {
      return s.vok->output().find(kHelpScreenLastLine, shown) != std::string::npos;
    })) << s.vok->screen_text();
    s.vok->type("md 101\r");
    EXPECT_TRUE(s.board_got("md 0101\r\n", "\r\n0101 9B")) << s.vok->screen_text();
    EXPECT_EQ(s.tap->to_board().find("d 0101", sent), s.tap->to_board().find("md 0101", sent) + 1);
    EXPECT_TRUE(s.vok->wait_for_text(kStale)) << s.vok->screen_text();
    EXPECT_EQ(s.vok->output().find("Illegal Command"), std::string::npos) << s.vok->screen_text();
  }
}

TEST(TypedAhead, AListOfNoSuchSymbolTakesNoKeyFromTheNextLine) {
  StaleListing s;
  ASSERT_TRUE(s.start(24));
  ASSERT_TRUE(s.vok->wait_for_text(kStale)) << s.vok->screen_text();
  s.vok->type("list nosuch\radr start+2\r");
  EXPECT_TRUE(s.vok->wait_for_text("Symbol (nosuch) not in symbol table.")) << s.vok->screen_text();
  EXPECT_TRUE(s.vok->wait_for_text("adr start+2 = 0102")) << "adr gives its own answer\n"
                                                          << s.vok->screen_text();
  EXPECT_EQ(s.vok->output().find("Illegal Command"), std::string::npos) << s.vok->screen_text();
  EXPECT_EQ(s.vok->output().find("Strike any key"), std::string::npos) << s.vok->screen_text();
}

}  // namespace
