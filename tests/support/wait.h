// Waiting in tests: every wait has a deadline, so a fault ends the test
// instead of hanging the run. The deadline is far beyond what a wait takes,
// even under the thread checker on a busy two-core machine: it bounds only
// how long a failing test takes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace korv::test {

inline constexpr std::chrono::milliseconds kDeadline{30000};

// Polls `done` until it holds or the deadline passes; returns whether it held.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace korv::test
