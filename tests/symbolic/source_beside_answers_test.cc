// Source lines beside the board's answers, and the commands of the listing (src, list,
// whr's source line), with the Motorola listing of examples/t_motorola.sym.
#include "symbolic/source_beside_answers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console/unattended.h"
#include "forms/breakpoint_table.h"
#include "support/example_files.h"
#include "support/fake_seams.h"
#include "support/temp_folder.h"
#include "symbolic/board_output.h"
#include "symbolic/number_commands.h"
#include "symbolic/number_handler_run.h"
#include "symbolic/source_commands.h"
#include "symbolic/test_symbols.h"
#include "symbols/listing_file.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kDemoSymbols = {
    {"value", "0080"}, {"result", "0084"}, {"count", "0088"},  {"start", "0100"},  {"copy", "0103"},
    {"loop", "010f"},  {"done", "0119"},   {"double", "011c"}, {"onehalf", "0129"}};

constexpr char kLoopLine[] = "  t_motorola.sym:15  LOOP    BSR   DOUBLE";

void show(const BoardDisplay& display, const std::string& text) {
  display.show(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct SourceBesideAnswers : ::testing::Test {
  void SetUp() override {
    std::string said;
    ASSERT_TRUE(load_source_listing(
        folder.write("t_motorola.sym", example_file("t_motorola.sym")).c_str(), &said))
        << said;
    show_symbols_in_answers(true);
  }
  // What the display shows of the board's text, whole and a byte at a time alike.
  std::string shown(const std::string& board) {
    std::string whole;
    const bool on = symbols_in_answers();
    for (bool byte_by_byte : {false, true}) {
      reset_board_output();
      show_symbols_in_answers(on);
      reset_source_beside_answers();
      fakes.console.clear();
      if (byte_by_byte) {
        for (char c : board) show(symbolic_display(), std::string(1, c));
      } else {
        show(symbolic_display(), board);
      }
      release_board_text();
      if (!byte_by_byte) whole = fakes.console.text();
      EXPECT_EQ(fakes.console.text(), whole) << "a byte at a time as whole";
    }
    return whole;
  }
  std::string run(CommandHandler handler, const char* word, const std::string& rest) {
    int status = 0;
    return run_handler(fakes, handler, word, rest, &status);
  }

  FakeSeams fakes;
  TempFolder folder;
};

TEST_F(SourceBesideAnswers, TheSourceLineFollowsEachRegisterLineAndAsmLinesCarryTheirs) {
  TestSymbols symbols(kDemoSymbols);
  const struct {
    std::string board, screen;
    const char* why;
  } cases[] = {
      {"g 0100\r\nBREAKPOINT\r\nPC=010F A=3F X=00 SP=00FF CC=EA\r\n>",
       "g 0100\r\nBREAKPOINT\r\nPC=010F <loop> A=3F X=00 SP=00FF CC=EA\r\n" +
           std::string(kLoopLine) + "\r\n$",
       "a stop at a breakpoint"},
      {"PC=0111 A=3F\r\nPC=0113 A=40\r\n",
       "PC=0111 <loop+0002> A=3F\r\n  t_motorola.sym:16          INC   COUNT\r\n"
       "PC=0113 <loop+0004> A=40\r\n  t_motorola.sym:17          LDA   COUNT\r\n",
       "each step of t"},
      {"PC=0110 A=3F\r\n", "PC=0110 <loop+0001> A=3F\r\n" + std::string(kLoopLine) + "\r\n",
       "a PC inside an instruction: its line"},
      {"PC=0010 A=00\r\n", "PC=0010 A=00\r\n", "no line holds the PC"},
      {"PC=010F >3F\r\nA=3F >", "PC=010F <loop> $3F\r\nA=3F $", "rm's prompt is no register line"},
      {"\r\n010B 26 F6     BNE $0103 >",
       "\r\n010B <copy+0008> 26 F6     BNE $0103 <copy> ; t_motorola.sym:13 BNE COPY $",
       "an asm line: the statement of the source, its blanks squeezed"},
      {"0080 3F >", "0080 <value> 3F $", "an mm line has no instruction"},
      {"md 010F\r\n010F AD 0B 3C\r\n>", "md 010F\r\n010F <loop> AD 0B 3C\r\n$",
       "md lines carry none"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.board), c.screen) << c.why;
}

TEST_F(SourceBesideAnswers, WithoutSymbolsInBatchModeAndWithSymOff) {
  const std::string board = "PC=010F A=3F X=00 SP=00FF CC=EA\r\n>";
  EXPECT_EQ(shown(board), "PC=010F A=3F X=00 SP=00FF CC=EA\r\n" + std::string(kLoopLine) + "\r\n$")
      << "a listing without symbols";

  set_console_unattended(true);
  EXPECT_EQ(shown(board), "PC=010F A=3F X=00 SP=00FF CC=EA\r\n" + std::string(kLoopLine) + "\r\n>")
      << "batch mode: the board's bytes as they came, and the line as the screen has it";
  show_symbols_in_answers(false);
  EXPECT_EQ(shown(board), board) << "sym off in batch mode";
  set_console_unattended(false);
  EXPECT_EQ(shown(board), "PC=010F A=3F X=00 SP=00FF CC=EA\r\n$") << "sym off";
  EXPECT_EQ(last_reported_pc(), 0x010F) << "the PC is followed with sym off too";
}

TEST_F(SourceBesideAnswers, ListShowsTheSourceAroundThePcWithItsMarks) {
  TestSymbols symbols(kDemoSymbols);
  EXPECT_EQ(run(command_list, "list", ""),
            "\nThe board has reported no PC yet: list EXPR names the address.");
  std::strcpy(breakpoint_table[0].expression, "loop+8");
  std::strcpy(breakpoint_table[0].address_text, "0117");
  std::strcpy(breakpoint_table[0].on_off, "1");
  std::strcpy(breakpoint_table[1].expression, "start");
  std::strcpy(breakpoint_table[1].address_text, "0100");
  std::strcpy(breakpoint_table[1].on_off, "0");
  shown("PC=010F A=3F\r\n");

  std::string listed = run(command_list, "list", "");
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 20) << "a screenful at most";
  EXPECT_EQ(listed.find("\n   t_motorola.sym:7  START   RSP"), 0u) << listed;
  EXPECT_NE(listed.find("\n > t_motorola.sym:15  LOOP    BSR   DOUBLE\n"), std::string::npos)
      << listed;
  EXPECT_NE(listed.find("\n*  t_motorola.sym:19          BNE   LOOP\n"), std::string::npos)
      << "an active breakpoint\n"
      << listed;
  EXPECT_NE(listed.find("\n   t_motorola.sym:8 "), std::string::npos) << "one switched off";
  EXPECT_EQ(run(command_list, "list", "loop"), listed) << "the same around loop";
  EXPECT_EQ(run(command_list, "list", "10"), "\nNo line of the listing holds 0010.");

  EXPECT_EQ(run(command_whr, "whr", "110"), " = loop + 0001\n" + std::string(kLoopLine));
  EXPECT_EQ(run(command_whr, "whr", "10"), "") << "below every symbol and line";
  show_symbols_in_answers(false);
  EXPECT_EQ(run(command_whr, "whr", "110"), " = loop + 0001") << "sym off: its first line only";
  show_symbols_in_answers(true);
}

TEST_F(SourceBesideAnswers, SrcNamesTheListingForTheSession) {
  // A copy: src off empties the name that source_listing_name() refers to.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::string name = source_listing_name();
  EXPECT_EQ(run(command_src, "src", ""),
            "\nSource listing (" + name + "): 23 lines of code, from t_motorola.sym.");
  EXPECT_EQ(run(command_src, "src", "off"), "\nSource listings are off.");
  EXPECT_EQ(source_listing(), nullptr);
  EXPECT_EQ(run(command_list, "list", "loop"),
            "\nNo source listing is loaded (src FILE loads one).");
  EXPECT_EQ(run(command_src, "src", ""), "\nSource listings are off (src FILE loads one).");
  EXPECT_EQ(run(command_src, "src", folder.file("none.rst")),
            "\nListing (" + folder.file("none.rst") + ") is not a file that can be read.");
  EXPECT_EQ(source_listing_choice(), ListingChoice::kOff) << "a file that fails changes nothing";
  EXPECT_EQ(run(command_src, "src", name + "  "),
            "\nSource listing (" + name + "): 23 lines of code, from t_motorola.sym.");
  EXPECT_EQ(source_listing_choice(), ListingChoice::kNamed);
}

}  // namespace
