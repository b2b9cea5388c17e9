// The trace file as written: the header with one wire a pin, the levels at cycle 0, each
// change at its cycle, and the end stamp.
#include "peripherals/vcd_trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "evmsim_process.h"

namespace evm {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(VcdTrace, WritesEveryChangeAtItsCycleAndEndsAtTheLastCycle) {
  testing::TempFolder folder;
  const std::string path = folder.path() + "/t.vcd";
  VcdTrace trace;
  std::string error;
  const PinLevels start = kPinsPresent & ~(PinLevels{1} << pin::kTcmp);
  ASSERT_TRUE(trace.open(path, start, &error)) << error;
  trace.pins_changed(2000, start & ~(PinLevels{1} << pin::kPortB));
  trace.pins_changed(2000, start & ~(PinLevels{1} << pin::kPortB));  // nothing new
  trace.pins_changed(4000, start | PinLevels{1} << pin::kTcmp | PinLevels{1} << (pin::kPortD + 6));
  ASSERT_TRUE(trace.finish(5000, &error)) << error;

  const std::string text = read_file(path);
  EXPECT_EQ(text.rfind("$comment evmsim pin trace: one time unit is one bus cycle $end\n"
                       "$timescale 1 us $end\n$scope module c8 $end\n"
                       "$var wire 1 a PA0 $end\n",
                       0),
            0u);
  EXPECT_NE(text.find("$var wire 1 o PB6 $end\n"), std::string::npos);
  EXPECT_EQ(text.find(" PD6 "), std::string::npos) << "PD6 is not bonded";
  EXPECT_NE(text.find("$var wire 1 I IRQ $end\n$var wire 1 J TCAP $end\n"
                      "$var wire 1 K TCMP $end\n$upscope $end\n$enddefinitions $end\n"
                      "#0\n$dumpvars\n1a\n"),
            std::string::npos);
  const size_t dump_end = text.find("0K\n$end\n");
  ASSERT_NE(dump_end, std::string::npos);
  EXPECT_EQ(text.substr(dump_end), "0K\n$end\n#2000\n0i\n#4000\n1i\n1K\n#5000\n")
      << "PB0 low at 2000; PB0 back and TCMP high at 4000; the end";
}

TEST(VcdTrace, ACreateFailureNamesThePath) {
  VcdTrace trace;
  std::string error;
  EXPECT_FALSE(trace.open("/nonexistent-folder/t.vcd", 0, &error));
  EXPECT_EQ(error, "/nonexistent-folder/t.vcd: No such file or directory");
}

}  // namespace
}  // namespace evm
