/*
 * Produces clock readings from the operating system or from a hand-moved clock, and keeps the
 * process's current clock in one mutex-guarded slot. ClockTime and Today fetch that clock and take
 * a fresh reading per call, so code needing a matching date and time takes both from one Now().
 */
#include "platform/runtime/clock.h"

#include "platform/runtime/thread.h"

#include <ctime>
#include <vector>

namespace korv {
namespace {

std::mutex& ClockMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Clock>& ClockSlot() {
  static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace

ClockReading SystemClock::Now() const {
  using namespace std::chrono;
  const auto wall = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Taken from the same instant as the seconds, so the fraction fits them: 13:05:07.890 gives 890
  // here and 4710789 as timeOfDay.
  const auto sub = duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000;

  ClockReading reading;
  reading.date = MakeDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                          static_cast<unsigned>(local.tm_mday));
  reading.timeOfDay =
      (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100 + static_cast<std::int32_t>(sub / 10);
  reading.monotonic = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
  return reading;
}

FakeClock::FakeClock(Date date, std::int32_t timeOfDay) {
  now_.date = date;
  now_.timeOfDay = timeOfDay;
  now_.monotonic = 0;
}

ClockReading FakeClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void FakeClock::Advance(std::int64_t hundredths) {
  {
    std::lock_guard lock(mutex_);
    now_.monotonic += hundredths;
    std::int64_t time = now_.timeOfDay + hundredths;
    // From 8639900 (23:59:59.00), advancing 250 gives 8640150: one day is carried and 150 remains.
    const std::int64_t days = time / kCentisecondsPerDay;
    now_.date += std::chrono::days(days);
    now_.timeOfDay = static_cast<std::int32_t>(time % kCentisecondsPerDay);
  }
  WakeAllThreads();
}

void FakeClock::Set(Date date, std::int32_t timeOfDay) {
  {
    // The monotonic count stays as it was, so setting an earlier date never turns it back.
    std::lock_guard lock(mutex_);
    now_.date = date;
    now_.timeOfDay = timeOfDay;
  }
  WakeAllThreads();
}

const Clock& CurrentClock() {
  std::lock_guard lock(ClockMutex());
  // The reference outlives the lock because SetClock retires replaced clocks instead of destroying
  // them.
  return *ClockSlot();
}

void SetClock(std::shared_ptr<Clock> clock) {
  {
    std::lock_guard lock(ClockMutex());
    // The old clock is kept alive for the process: a thread may be reading it.
    static std::vector<std::shared_ptr<Clock>> retired;
    retired.push_back(ClockSlot());
    ClockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
  }
  WakeAllThreads();
}

std::int32_t ClockTime() { return CurrentClock().Now().timeOfDay; }

Date Today() { return CurrentClock().Now().date; }

Date MakeDate(int year, unsigned month, unsigned day) {
  // A day past the month's end runs on: 2023, 2, 30 becomes 2 March 2023.
  return std::chrono::sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
}

}  // namespace korv
