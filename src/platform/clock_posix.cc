#include <poll.h>
#include <time.h>

#include "platform/clock.h"

namespace {

class SystemClock : public Clock {
 public:
  int64_t now_ms() override {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
  }
  void pause_ms(int ms) override {
    int64_t end = now_ms() + ms;
    for (int64_t left = ms; left > 0; left = end - now_ms())
      poll(nullptr, 0, static_cast<int>(left));
  }
};

}  // namespace

Clock* make_system_clock() {
  static SystemClock clock;
  return &clock;
}
