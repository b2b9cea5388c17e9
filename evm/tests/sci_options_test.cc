// evmsim's command line for the SCI's own line: --sci PATH or --sci-tcp HOST:PORT, not both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"

namespace evm {
namespace {

// A row with an error leaves its last three fields unused, because Parse returns before it
// compares them.
struct OptionRow {
  std::vector<const char*> args;  // after "evmsim --link L"
  const char* error;              // empty when the line is good
  const char* sci_path;
  const char* sci_host;
  uint16_t sci_port;
};

// The rows cover both ways to name the line, then the refusals. "[::1]:0" must lose its brackets
// to give host "::1", and port 0 is accepted. "7001" has no colon, so it is a bad address and not
// a port alone.
const OptionRow kRows[] = {
    {{}, "", "", "", 0},
    {{"--sci", "/tmp/sci"}, "", "/tmp/sci", "", 0},
    {{"--sci-tcp", "127.0.0.1:7001"}, "", "", "127.0.0.1", 7001},
    {{"--sci-tcp", "[::1]:0"}, "", "", "::1", 0},
    {{"--sci-tcp", "7001"}, "bad address 7001 (HOST:PORT)", "", "", 0},
    {{"--sci"}, "--sci needs a value", "", "", 0},
    {{"--sci", "a", "--sci-tcp", "h:1"},
     "give at most one of --sci PATH and --sci-tcp HOST:PORT",
     "",
     "",
     0},
};

class SciOptions : public ::testing::TestWithParam<OptionRow> {};

TEST_P(SciOptions, Parse) {
  const OptionRow& row = GetParam();
  std::vector<const char*> argv = {"evmsim", "--link", "L"};
  argv.insert(argv.end(), row.args.begin(), row.args.end());
  Options options;
  std::string error;
  const bool good = parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error);
  EXPECT_EQ(error, row.error);
  // The return value and the message must agree: true goes with an empty error, false with a text.
  EXPECT_EQ(good, std::string(row.error).empty());
  if (!good) return;
  EXPECT_EQ(options.sci_path, row.sci_path);
  // The expected flag is derived from the host, so a row for --sci-tcp must name one.
  EXPECT_EQ(options.sci_tcp, std::string(row.sci_host).size() > 0);
  EXPECT_EQ(options.sci_host, row.sci_host);
  EXPECT_EQ(options.sci_port, row.sci_port);
  EXPECT_FALSE(options.tcp) << "the monitor's line stays on --link";
}

INSTANTIATE_TEST_SUITE_P(CommandLine, SciOptions, ::testing::ValuesIn(kRows));

}  // namespace
}  // namespace evm
