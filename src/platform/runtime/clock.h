// The runtime's one clock: today's date, the time of day in hundredths of a
// second, and a monotonic count that window timers run on.
//
// There is exactly one clock for the process. The system clock is installed at
// start-up; tests install a FakeClock and move time by hand, so that timers,
// the business date and e-mail intervals can be driven without waiting.
// Replacing or advancing the clock wakes every runtime thread, so a thread
// waiting in its accept loop for a timer re-checks its deadline at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace korv {

using Date = std::chrono::sys_days;

// Hundredths of a second in one day: the time-of-day clock restarts here.
inline constexpr std::int32_t kCentisecondsPerDay = 24 * 60 * 60 * 100;

struct ClockReading {
  Date date;                   // local date
  std::int32_t timeOfDay = 0;  // hundredths of a second since local midnight
  std::int64_t monotonic = 0;  // hundredths of a second since an arbitrary start; never goes back
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() const = 0;
  // True when time moves on its own; a thread waiting for a timer of a clock
  // that does not can only be woken by the clock being advanced.
  virtual bool Runs() const { return true; }
};

class SystemClock final : public Clock {
 public:
  ClockReading Now() const override;
};

// A clock that stands still until told otherwise. Thread-safe.
class FakeClock final : public Clock {
 public:
  FakeClock(Date date, std::int32_t timeOfDay);
  ClockReading Now() const override;
  bool Runs() const override { return false; }
  // Moves the time of day on by `hundredths`, rolling over midnight into the next dates.
  void Advance(std::int64_t hundredths);
  void Set(Date date, std::int32_t timeOfDay);

 private:
  mutable std::mutex mutex_;
  ClockReading now_;
};

// The process clock. SetClock(nullptr) puts the system clock back.
const Clock& CurrentClock();
void SetClock(std::shared_ptr<Clock> clock);

// Shorthands used everywhere: the time-of-day clock and today's date.
std::int32_t ClockTime();
Date Today();

// Whole days since 1970-01-01 and back, for records that store dates as numbers.
Date MakeDate(int year, unsigned month, unsigned day);

}  // namespace korv
