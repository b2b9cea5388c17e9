// The EVM floods the line with random bytes while the user types: the program keeps up,
// its memory stays bounded and the user can still leave it.
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "e2e/fault_session.h"
#include "gtest/gtest.h"
#include "support/e2e_harness.h"

namespace {

constexpr size_t kFloodBytes = 4u << 20;
constexpr size_t kKeyEvery = 256u << 10;  // a key struck after each 256 KB of flood
constexpr long kMemoryBoundKb = 64 * 1024;
constexpr int64_t kKeyDeadlineMs = 2000;

struct TypedKey {
  char key;
  int64_t typed_ms;
  int64_t arrived_ms = -1;  // -1: not at the EVM before the flood ended
};

struct FloodResult {
  std::vector<TypedKey> keys;
  std::string typed;
  long peak_rss_kb = 0;
};

// Random bytes for the line, all but CNTL_X (0x18), which would end the program.
std::string flood_piece(std::mt19937& random, size_t size) {
  std::string piece(size, '\0');
  for (char& c : piece) {
    auto byte = static_cast<unsigned char>(random() & 0xFF);
    c = static_cast<char>(byte == 0x18 ? 0x19 : byte);
  }
  return piece;
}

// Writes the flood as fast as the line takes it, reading the screen as a terminal
// would; strikes a key after every kKeyEvery bytes and notes when each reaches the EVM.
FloodResult flood(VokSession& vok) {
  FloodResult result;
  std::mt19937 random(20240601);
  size_t flooded = 0;
  size_t next_key_at = kKeyEvery;
  std::string piece;
  size_t piece_used = 0;
  while (flooded < kFloodBytes && vok.running()) {
    if (piece_used == piece.size()) {
      piece = flood_piece(random, 4096);
      piece_used = 0;
    }
    ssize_t n = ::write(vok.evm().master(), piece.data() + piece_used, piece.size() - piece_used);
    if (n > 0) {
      flooded += static_cast<size_t>(n);
      piece_used += static_cast<size_t>(n);
    }
    vok.pump(n > 0 ? 0 : 5);
    int64_t now = steady_ms();
    for (TypedKey& k : result.keys) {
      if (k.arrived_ms < 0 && vok.evm_received().find(k.key) != std::string::npos)
        k.arrived_ms = now;
    }
    if (flooded >= next_key_at) {
      next_key_at += kKeyEvery;
      result.keys.push_back({static_cast<char>('a' + result.keys.size() % 26), now});
      result.typed += result.keys.back().key;
      vok.type(std::string(1, result.keys.back().key));
      long rss = fault::status_kb(vok.pid(), "VmRSS");
      if (rss > result.peak_rss_kb) result.peak_rss_kb = rss;
    }
  }
  return result;
}

TEST(FaultFlood, MemoryStaysBoundedAndCtrlXStillEndsTheProgram) {
  VokSession vok;
  ASSERT_TRUE(reach_native_mode(vok));  // every key goes to the EVM as it is struck
  FloodResult result = flood(vok);
  ASSERT_TRUE(vok.running()) << "the program ended during the flood";
  EXPECT_GT(result.peak_rss_kb, 0);
  EXPECT_LT(result.peak_rss_kb, kMemoryBoundKb) << "memory grew with the flood";
  ASSERT_TRUE(vok.wait_for_evm(result.typed, 20000))
      << "typed " << result.typed << ", the EVM got " << vok.evm_received();
  EXPECT_EQ(vok.evm_received(), result.typed) << "nothing but the keys goes to the EVM";

  vok.type("\x18");
  EXPECT_EQ(vok.wait_exit(20000), 0);
  EXPECT_TRUE(vok.read_all_written());
  EXPECT_TRUE(same_terminal_mode(vok.terminal_mode(), vok.initial_mode()));
}

// Disabled until a key sent during a flood leaves at once: link_send_char shows waiting
// bytes for as long as ten or more wait, which on a line that keeps its receive ring
// full is as long as the flood lasts, and the key is held that long.
TEST(FaultFlood, KeysReachTheEvmWhileTheFloodGoesOn) {
  VokSession vok;
  ASSERT_TRUE(reach_native_mode(vok));  // every key goes to the EVM as it is struck
  FloodResult result = flood(vok);
  std::string latencies;
  size_t on_time = 0;
  for (const TypedKey& k : result.keys) {
    bool arrived = k.arrived_ms >= 0;
    latencies += " " + (arrived ? std::to_string(k.arrived_ms - k.typed_ms) : std::string("late"));
    on_time += arrived && k.arrived_ms - k.typed_ms < kKeyDeadlineMs;
  }
  // The last key may be struck just as the flood ends.
  EXPECT_GE(on_time + 1, result.keys.size())
      << "keys must reach the EVM within " << kKeyDeadlineMs << " ms; ms:" << latencies;
}

}  // namespace
