// vok against the simulated board, set up as `make demo` sets it up.
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "support/e2e_harness.h"
#include "support/evmsim_runner.h"

namespace {

struct DemoFixture {
  DemoFixture() {
    for (const char* name : {"t.mot", "t.sym"})
      std::filesystem::copy_file(std::string(VOK_SOURCE_DIR) + "/examples/" + name,
                                 folder.file(name));
  }
  VokOptions options() {
    VokOptions o;
    o.working_directory = folder.path();
    o.evm_port = false;
    o.environment["VOK_COM1"] = board.link();
    return o;
  }
  TempDirectory folder;
  EvmsimRunner board{folder.path()};
};

TEST(EvmsimSession, NativeModeTalksToTheMonitor) {
  DemoFixture f;
  ASSERT_TRUE(f.board.ready());
  VokSession vok(f.options());
  ASSERT_TRUE(vok.wait_for_text("`native' mode"));
  ASSERT_TRUE(vok.wait_for_text("$")) << "the monitor's prompt, shown as $";
  vok.type("\x0e");
  ASSERT_TRUE(vok.wait_for_text("`symbolic' mode"));
  vok.type("rd\r");
  ASSERT_TRUE(vok.wait_for_text("PC=0100 A=00 X=00 SP=00FF CC=E8")) << vok.screen_text();
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

TEST(EvmsimSession, DownloadThenMdShowsTheProgramsBytes) {
  DemoFixture f;
  ASSERT_TRUE(f.board.ready());
  VokSession vok(f.options());
  ASSERT_TRUE(vok.wait_for_text("$"));
  vok.type("\x14");  // CNTL_T: t.mot
  ASSERT_TRUE(vok.wait_for_text("S9030100FB", 10000)) << vok.screen_text();
  vok.settle(300);
  vok.type("md start\r");
  ASSERT_TRUE(vok.wait_for_text("0100 9C AE 04 D6 01 28 E7 7F E7 83 5A 26 F6 3F 88 AD", 10000))
      << vok.screen_text();
  vok.type("g start\r");
  ASSERT_TRUE(vok.wait_for_text("SWI", 10000)) << vok.screen_text();
  vok.type("fdat result\r");
  ASSERT_TRUE(vok.wait_for_text("= 12.000000.", 10000)) << vok.screen_text();
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

}  // namespace
