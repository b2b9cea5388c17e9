// Keys typed ahead while a long reply goes out: the monitor stops taking input while much
// of its output waits, and must take what was held back as soon as the output has gone,
// on a pseudo-terminal and on TCP, paced or not, whether the other side reads in small
// pieces or all it can.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "support/evmsim_process.h"

namespace evm::testing {
namespace {

// The monitor's reply to "md FIRST LAST" on zeroed memory (above the registers of
// page 0), echo and prompt included.
std::string dump_reply(unsigned first, unsigned last) {
  char line[16];
  std::snprintf(line, sizeof line, "%x %x", first, last);
  std::string reply = std::string("md ") + line + "\r\n";
  for (unsigned address = first; address <= last; address += 16) {
    std::snprintf(line, sizeof line, "%04X", address);
    reply += line;
    for (int i = 0; i < 16; ++i) reply += " 00";
    reply += "\r\n";
  }
  return reply + ">";
}

struct TypeAheadCase {
  const char* name;
  bool tcp;
  const char* baud;
  unsigned long_last;  // the long dump: md 100 long_last, more than the monitor lets wait
  size_t piece;        // how much the other side reads at a time
  int rounds;
};

void PrintTo(const TypeAheadCase& c, std::ostream* out) { *out << c.name; }

class TypeAhead : public ::testing::TestWithParam<TypeAheadCase> {};

TEST_P(TypeAhead, EveryCommandTypedDuringALongReplyIsAnsweredInOrder) {
  const TypeAheadCase& c = GetParam();
  EvmsimProcess board(c.tcp ? std::vector<std::string>{"--tcp", "127.0.0.1:0", "--baud", c.baud}
                            : std::vector<std::string>{"--link", "LINK", "--baud", c.baud});
  LineClient line;
  if (c.tcp) {
    const std::string address = listening_address(board);
    ASSERT_NE(address, "");
    ASSERT_TRUE(line.connect_tcp(address));
  } else {
    ASSERT_TRUE(board.wait_for_link());
    ASSERT_TRUE(line.open_terminal(board.link_path()));
  }
  const std::string long_command = "md 100 " + [&] {
    char text[8];
    std::snprintf(text, sizeof text, "%x", c.long_last);
    return std::string(text);
  }() + "\r";
  const std::string expected = dump_reply(0x100, c.long_last) + dump_reply(0x100, 0x11F);
  const auto bytes_time =
      std::chrono::milliseconds(std::string(c.baud) == "0" ? 0 : expected.size() * 10'000 / 9600);
  for (int round = 0; round < c.rounds; ++round) {
    line.send(long_command);
    // The second command a byte a millisecond, while the first reply is still going out.
    const std::string got =
        line.type_while_reading("md 100 11f\r", std::chrono::milliseconds(1), c.piece,
                                "0110 00 00 00 00 00 00 00 00 00 "
                                "00 00 00 00 00 00 00\r\n>",
                                kReplyTimeout + bytes_time);
    ASSERT_TRUE(got == expected) << "round " << round << ": " << got.size() << " of "
                                 << expected.size() << " bytes came; the last of them:\n"
                                 << got.substr(got.size() > 200 ? got.size() - 200 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TypeAhead,
    ::testing::Values(TypeAheadCase{"PtyUnpacedSmallReads", false, "0", 0x8FF, 256, 8},
                      TypeAheadCase{"PtyUnpacedLargeReads", false, "0", 0x8FF, 65536, 8},
                      TypeAheadCase{"PtyPacedSmallReads", false, "9600", 0x6FF, 256, 1},
                      TypeAheadCase{"PtyPacedLargeReads", false, "9600", 0x6FF, 65536, 1},
                      TypeAheadCase{"TcpUnpacedSmallReads", true, "0", 0x8FF, 256, 8},
                      TypeAheadCase{"TcpPacedSmallReads", true, "9600", 0x6FF, 256, 1}),
    [](const ::testing::TestParamInfo<TypeAheadCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace evm::testing
