// The trace file as written: the header with one wire a pin, the levels at cycle 0, each
// change at its cycle, and the end stamp.
#include "peripherals/vcd_trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/evmsim_process.h"

namespace evm {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The dump of the same changes (cycles 2000 and 4000, the end at 5000) at a clock.
std::string dump_at(unsigned clock_hz) {
  TempFolder folder;
  const std::string path = folder.path() + "/t.vcd";
  VcdTrace trace;
  std::string error;
  const PinLevels start = kPinsPresent & ~(PinLevels{1} << pin::kTcmp);
  EXPECT_TRUE(trace.open(path, start, clock_hz, &error)) << error;
  trace.pins_changed(2000, start & ~(PinLevels{1} << pin::kPortB));
  trace.pins_changed(2000, start & ~(PinLevels{1} << pin::kPortB));  // nothing new
  trace.pins_changed(4000, start | PinLevels{1} << pin::kTcmp | PinLevels{1} << (pin::kPortD + 6));
  EXPECT_TRUE(trace.finish(5000, &error)) << error;
  return read_file(path);
}

TEST(VcdTrace, WritesEveryChangeAtItsCycleAndEndsAtTheLastCycle) {
  const std::string text = dump_at(0);
  EXPECT_EQ(text.rfind("$comment evmsim pin trace: one time unit is one bus cycle (--clock 0) "
                       "$end\n$timescale 1 us $end\n$scope module c8 $end\n"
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

// With a clock the stamps are true time: 2000 cycles at 2 MHz are 1 ms.
TEST(VcdTrace, AtAClockTheStampsAreTrueTimeInTheCoarsestExactUnit) {
  struct Row {
    unsigned clock_hz;
    const char* header;
    const char* stamps;
  };
  const Row rows[] = {
      {2000000, "true time at a bus clock of 2000000 Hz $end\n$timescale 100 ns $end\n",
       "#10000\n0i\n#20000\n1i\n1K\n#25000\n"},
      {1000000, "true time at a bus clock of 1000000 Hz $end\n$timescale 1 us $end\n",
       "#2000\n0i\n#4000\n1i\n1K\n#5000\n"},
      {4000000, "true time at a bus clock of 4000000 Hz $end\n$timescale 10 ns $end\n",
       "#50000\n0i\n#100000\n1i\n1K\n#125000\n"},
      {1000, "true time at a bus clock of 1000 Hz $end\n$timescale 1 ms $end\n",
       "#2000\n0i\n#4000\n1i\n1K\n#5000\n"},
      {3000000,
       "true time at a bus clock of 3000000 Hz, rounded to the ns $end\n$timescale 1 ns $end\n",
       "#666667\n0i\n#1333333\n1i\n1K\n#1666667\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.clock_hz);
    const std::string text = dump_at(row.clock_hz);
    EXPECT_NE(text.find(row.header), std::string::npos) << text.substr(0, 200);
    const size_t dump_end = text.find("0K\n$end\n");
    ASSERT_NE(dump_end, std::string::npos);
    EXPECT_EQ(text.substr(dump_end + 8), row.stamps);
  }
}

TEST(VcdTrace, ACreateFailureNamesThePath) {
  VcdTrace trace;
  std::string error;
  EXPECT_FALSE(trace.open("/nonexistent-folder/t.vcd", 0, 2000000, &error));
  EXPECT_EQ(error, "/nonexistent-folder/t.vcd: No such file or directory");
}

}  // namespace
}  // namespace evm
