// Asserting that something did not happen on a runtime thread: first wait
// until the thread's accept loop has looked at everything posted to it, and
// at the clock, since the call began, and has gone back to waiting. What it
// has not done by then it will not do until something wakes it again.
#pragma once

#include "platform/runtime/thread.h"
#include "support/wait.h"

namespace korv::test {

// False when the thread is not running or its loop did not come back to
// waiting within the deadline (it is busy, or stuck, in a handler).
inline bool WaitUntilSettled(ThreadNumber thread) {
  const std::shared_ptr<RuntimeThread> runtime = FindThread(thread);
  if (!runtime) return false;
  const std::uint64_t wakeups = runtime->Wakeups();
  return WaitUntil([&] { return runtime->WaitsHavingSeen(wakeups); });
}

}  // namespace korv::test
