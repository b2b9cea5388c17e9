// A program of two modules that sdas6808 and sdld6808 assembled and linked, on the
// simulated board at 9600 baud: vok named the map as its symbol file, and md, asm and
// the register line show each module's own symbols at their linked addresses.
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "support/asxxxx_programs.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"
#include "support/help_lines.h"
#include "support/temp_folder.h"

namespace {

struct LinkedBoard {
  LinkedBoard() : board(prepare(), {"--baud", "9600", "--load", folder.file("prog.s19")}) {}
  const std::string& prepare() {
    assembled = assemble_linked_programs(folder.path());
    folder.write("vok.prf",
                 "Data File for VOK - Zavex, Inc.\r\nload,prog.s19\r\nsymbols,prog.map,A\r\n");
    return folder.path();
  }
  // What vok wrote, its CRs left out.
  bool wrote(const std::string& text) {
    return vok->wait_until(
        [&] {
          std::string out;
          for (char c : vok->output())
            if (c != '\r') out.push_back(c);
          return out.find(text) != std::string::npos;
        },
        10000);
  }
  TempFolder folder;
  std::string assembled;
  EvmsimRunner board;
  std::unique_ptr<VokSession> vok;
};

TEST(LinkedSymbols, MdAsmAndTheRegisterLineShowEachModulesSymbols) {
  LinkedBoard b;
  ASSERT_EQ(b.assembled, "");
  ASSERT_TRUE(b.board.ready());
  VokOptions o = options_on_port(b.folder.path(), b.board.link());
  o.arguments = {"--sym"};
  // The load line (LOOP is in both modules) waits for a key before the help screen.
  b.vok = std::make_unique<VokSession>(o);
  ASSERT_TRUE(
      b.vok->wait_for_text("loop (m1.loop 0302, m2.loop 0342) (name one as MODULE.NAME)", 10000))
      << b.vok->screen_text();
  b.vok->type(" ");
  ASSERT_TRUE(b.vok->wait_for_text(kSymbolicModeHelpLine, 10000));
  ASSERT_TRUE(b.vok->wait_for_text("$", 10000));

  b.vok->type("md m1.loop\r");
  EXPECT_TRUE(b.wrote("0302 <m1.loop> CD 03 40 3C 90")) << b.vok->screen_text();
  b.vok->type("asm main\r\r\r.");
  EXPECT_TRUE(b.wrote("0300 <main> 3F 90")) << b.vok->screen_text();
  EXPECT_TRUE(b.wrote("CLR $90 <cnt>")) << "a direct-page operand\n" << b.vok->screen_text();
  EXPECT_TRUE(b.wrote("JSR $0340 <sub>")) << b.vok->screen_text();
  EXPECT_TRUE(b.wrote("0305 <m1.loop+0003> 3C 90")) << b.vok->screen_text();
  b.vok->type("\rasm m2.loop\r\r.");
  EXPECT_TRUE(b.wrote("0342 <m2.loop> 5A")) << b.vok->screen_text();
  EXPECT_TRUE(b.wrote("BNE $0342 <m2.loop>")) << b.vok->screen_text();

  // The program runs to its SWI, which is the last byte of m1's area: the PC after it
  // is no longer in it.
  b.vok->type("\rg main\r");
  EXPECT_TRUE(b.wrote("PC=030E A=02")) << b.vok->screen_text();
  b.vok->type("g loop\r");
  EXPECT_TRUE(
      b.vok->wait_for_text("Symbol (loop) is in more than one module: m1.loop 0302, m2.loop 0342."))
      << b.vok->screen_text();
  b.vok->type(" \x18");
  EXPECT_EQ(b.vok->wait_exit(), 0);
}

}  // namespace
