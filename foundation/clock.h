// Time as a platform operation, so deadlines and pacing can be tested without waiting.
#pragma once

#include <chrono>

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint Now() = 0;
  virtual void SleepFor(Duration d) = 0;
};

/// The steady clock and real sleeps.
Clock& SystemClock();

/// A clock that moves only when told; SleepFor advances it at once. Not thread-safe.
class ManualClock final : public Clock {
 public:
  TimePoint Now() override { return now_; }
  void SleepFor(Duration d) override { now_ += d; }
  void Advance(Duration d) { now_ += d; }

 private:
  TimePoint now_{};
};
