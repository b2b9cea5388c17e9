// vok against the simulated board, set up as `make demo` sets it up.
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "support/demo_program_steps.h"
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
  ASSERT_TRUE(run_demo_program_steps(vok));
  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(), 0);
}

}  // namespace
