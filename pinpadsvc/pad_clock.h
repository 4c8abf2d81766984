// Milliseconds for the link's deadlines, read from the platform Clock so that tests run
// the 500 ms, 3 s and 70 s deadlines on a ManualClock without waiting.
#pragma once

#include <chrono>
#include <cstdint>

#include "foundation/clock.h"

class PadClock {
 public:
  /// `clock` must outlive this PadClock. Readings count from its construction.
  explicit PadClock(Clock& clock) : clock_(clock), origin_(clock.Now()) {}

  /// Milliseconds since an arbitrary origin; monotonic.
  [[nodiscard]] std::uint64_t NowMs() const {
    auto elapsed = clock_.Now() - origin_;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }

  /// True once the clock reads more than `t0 + ms`.
  [[nodiscard]] bool Passed(std::uint64_t t0, std::uint64_t ms) const { return NowMs() > t0 + ms; }

 private:
  Clock& clock_;
  Clock::TimePoint origin_;
};
