/*
 * Provides one shared clock backed by std::chrono and real sleeps.
 */
#include "foundation/clock.h"

#include <thread>

namespace {
class SteadyClock final : public Clock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepFor(Duration d) override { std::this_thread::sleep_for(d); }
};
}  // namespace

Clock& SystemClock() {
  // Built once, on first use, even when threads race.
  static SteadyClock clock;
  return clock;
}
