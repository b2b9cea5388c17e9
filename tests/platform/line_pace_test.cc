#include "platform/line_pace.h"

#include "gtest/gtest.h"

namespace {

constexpr int kNone = LinePace::kNotMeasured;

TEST(LinePace, AnIdleLineTakesAFifoAtOnceThenItsRate) {
  struct Case {
    size_t took;  // at 0 ms
    int64_t at_ms;
    int queued;  // the device's own count
    size_t room;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, kNone, 32, "an idle line takes a FIFO's worth: a typed key leaves at once"},
      {32, 0, kNone, 0, "a full FIFO takes nothing more"},
      {32, 1, kNone, 0, "0.96 bytes have gone after 1 ms: not yet a whole byte"},
      {32, 2, kNone, 1, "1.92 bytes after 2 ms"},
      {32, 25, kNone, 24, "24 bytes after 25 ms: 960 bytes a second"},
      {32, 1000, kNone, 32, "long since empty: no more than a FIFO, however long it was idle"},
      {10, 0, 30, 2, "a device that counts more than the books is held to its count"},
      {20, 0, 0, 12, "a device that counts 0 (a pseudo-terminal) is held to the books"},
  };
  for (const Case& c : cases) {
    LinePace pace;
    pace.took(c.took, 0);
    EXPECT_EQ(pace.room(c.at_ms, c.queued), c.room) << c.why;
  }
}

TEST(LinePace, KeepsTheLinesRateOverALongSend) {
  LinePace pace;
  size_t sent = 0;
  for (int64_t ms = 0; ms <= 10000; ++ms) {
    size_t room = pace.room(ms, kNone);
    pace.took(room, ms);
    sent += room;
  }
  // 10 s at 960 bytes a second, plus the FIFO that was taken at the start.
  EXPECT_EQ(sent, 9600u + LinePace::kFifoBytes);
}

TEST(LinePace, TellsWhenBytesFitAndWhenTheLineIsEmpty) {
  LinePace pace;
  EXPECT_EQ(pace.ms_until_empty(0, kNone), 0);
  pace.took(32, 0);
  EXPECT_EQ(pace.ms_until_room(16, 0, kNone), 17) << "16 bytes go in 16.7 ms";
  EXPECT_EQ(pace.room(17, kNone), 16u);
  EXPECT_EQ(pace.ms_until_room(16, 17, kNone), 0);
  EXPECT_EQ(pace.ms_until_empty(0, kNone), 34) << "32 bytes take 33.3 ms";
  EXPECT_EQ(pace.room(34, kNone), 32u);
  EXPECT_EQ(pace.ms_until_room(1, 0, 40), 10) << "a count of 40 is down to 31 in 9.4 ms";
}

}  // namespace
