// evmsim's command line for the SCI's own line: --sci PATH or --sci-tcp HOST:PORT, not both.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/options.h"

namespace evm {
namespace {

// One command line and what parse_options must make of it. The three sci_ fields are compared only
// when error is empty, so rows that expect an error leave them blank.
struct OptionRow {
  const char* name;               // the case's name in the test list
  std::vector<const char*> args;  // after "evmsim --link L"
  const char* error;              // empty when the line is good
  const char* sci_path;
  // Empty also means that sci_tcp must be false: Parse works out the expected flag from this
  // field.
  const char* sci_host;
  uint16_t sci_port;
};

// Errors are compared as whole strings, so rewording a message in parse_options means changing its
// row here. The IPv6 row shows that the brackets only fence off the port: "[::1]:0" gives host
// "::1" and port 0.
const OptionRow kRows[] = {
    {"NoSciLine", {}, "", "", "", 0},
    {"SciOnAPath", {"--sci", "/tmp/sci"}, "", "/tmp/sci", "", 0},
    {"SciOnTcp", {"--sci-tcp", "127.0.0.1:7001"}, "", "", "127.0.0.1", 7001},
    {"SciOnTcpIpv6", {"--sci-tcp", "[::1]:0"}, "", "", "::1", 0},
    {"SciTcpWithoutAHost", {"--sci-tcp", "7001"}, "bad address 7001 (HOST:PORT)", "", "", 0},
    {"SciWithoutAPath", {"--sci"}, "--sci needs a value", "", "", 0},
    {"BothSciAndSciTcp",
     {"--sci", "a", "--sci-tcp", "h:1"},
     "give at most one of --sci PATH and --sci-tcp HOST:PORT",
     "",
     "",
     0},
};

// The case's name where the test list shows its parameter.
void PrintTo(const OptionRow& row, std::ostream* out) { *out << row.name; }

class SciOptions : public ::testing::TestWithParam<OptionRow> {};

TEST_P(SciOptions, Parse) {
  const OptionRow& row = GetParam();
  // The row's words go last, so {"--sci"} makes four arguments and ends the line just where the
  // option's value is due.
  std::vector<const char*> argv = {"evmsim", "--link", "L"};
  argv.insert(argv.end(), row.args.begin(), row.args.end());
  Options options;
  std::string error;
  const bool good = parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error);
  EXPECT_EQ(error, row.error);
  EXPECT_EQ(good, std::string(row.error).empty());
  // After a refusal only the message counts; what options then holds is left unchecked.
  if (!good) return;
  EXPECT_EQ(options.sci_path, row.sci_path);
  EXPECT_EQ(options.sci_tcp, std::string(row.sci_host).size() > 0);
  EXPECT_EQ(options.sci_host, row.sci_host);
  EXPECT_EQ(options.sci_port, row.sci_port);
  EXPECT_FALSE(options.tcp) << "the monitor's line stays on --link";
}

// The generator's names become part of the test names, as in
// CommandLine/SciOptions.Parse/SciOnTcp, so gtest needs each to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(CommandLine, SciOptions, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<OptionRow>& row) {
                           return std::string(row.param.name);
                         });

// The SPI's line and the part's options: --spi PATH or --spi-tcp HOST:PORT, --map PART,
// --cop, --reset-runs.
TEST(CommandLine, TheSpiLineAndThePartsOptions) {
  struct Row {
    std::vector<const char*> args;
    const char* error;
  };
  const Row rows[] = {
      {{"--spi", "/tmp/spi", "--map", "C8", "--cop", "--reset-runs"}, ""},
      {{"--spi-tcp", "127.0.0.1:7002", "--map", "705c8a"}, ""},
      {{"--spi", "a", "--spi-tcp", "h:1"},
       "give at most one of --spi PATH and --spi-tcp HOST:PORT"},
      {{"--spi-tcp", "7002"}, "bad address 7002 (HOST:PORT)"},
      {{"--map", "c9"}, "no memory map c9 (c8, c8a or 705c8a)"},
      {{"--map"}, "--map needs a value"},
  };
  for (const Row& row : rows) {
    std::vector<const char*> argv = {"evmsim", "--link", "L"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    // Fresh for each row, so that no option or error carries over from the row before.
    Options options;
    std::string error;
    EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error),
              std::string(row.error).empty());
    EXPECT_EQ(error, row.error);
  }
  // The first row again, this time to check the values stored and not just that it is accepted.
  const char* argv[] = {"evmsim", "--link", "L",     "--spi",       "/tmp/spi",
                        "--map",  "C8",     "--cop", "--reset-runs"};
  Options options;
  std::string error;
  // 9 is the number of entries in argv above; change the two together.
  ASSERT_TRUE(parse_options(9, argv, &options, &error)) << error;
  EXPECT_EQ(options.spi.path, "/tmp/spi");
  EXPECT_FALSE(options.spi.tcp);
  // The upper-case C8 is taken too, though the error message lists the parts in lower case.
  EXPECT_EQ(options.map, MapPart::kC8);
  EXPECT_TRUE(options.fixed_cop);
  EXPECT_TRUE(options.reset_runs);
  EXPECT_FALSE(options.sci_tcp) << "the SCI's line is apart";
}

}  // namespace
}  // namespace evm
