// The board's clock against real time, with the time given by the test.
#include "host/board_clock.h"

#include <gtest/gtest.h>

namespace evm {
namespace {

using std::chrono::milliseconds;

TEST(BoardClock, GivesTheCoreItsCyclesAsRealTimePasses) {
  BoardClock clock(2'000'000);
  const BoardClock::Clock::time_point start{milliseconds(5000)};
  EXPECT_EQ(clock.cycle_limit(start, 700), 700u + 4000)
      << "a new schedule gives half a slice (2 ms at 2 MHz) at once";
  EXPECT_EQ(clock.cycle_limit(start + milliseconds(10), 4700), 700u + 24000)
      << "then two cycles a microsecond";
  EXPECT_EQ(clock.cycle_limit(start + milliseconds(20), 24700), 700u + 44000)
      << "a core 10 ms behind catches up";
  EXPECT_EQ(clock.next_slice(start), start + BoardClock::kSlice);
}

TEST(BoardClock, ACoreThatStoodStillStartsANewScheduleInsteadOfABurst) {
  BoardClock clock(2'000'000);
  const BoardClock::Clock::time_point start{milliseconds(5000)};
  clock.cycle_limit(start, 0);
  EXPECT_EQ(clock.cycle_limit(start + milliseconds(3000), 4000), 4000u + 4000)
      << "three seconds without a run are not owed to the next one";
}

TEST(BoardClock, ClockZeroDoesNotPace) {
  BoardClock clock(0);
  const BoardClock::Clock::time_point now{milliseconds(5000)};
  EXPECT_EQ(clock.cycle_limit(now, 123), UINT64_MAX);
  EXPECT_EQ(clock.next_slice(now), now);
}

}  // namespace
}  // namespace evm
