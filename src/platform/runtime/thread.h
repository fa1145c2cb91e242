// Runtime threads: numbered threads, each with one event queue, on which the
// launcher's windows live.
//
// Design:
// - There is one RuntimeThread object per runtime thread, made when the thread
//   starts (StartThread) or when an existing OS thread joins (AdoptCurrentThread),
//   and removed when it ends. Numbers start at 1 and are never reused, so an
//   event posted to a thread that has ended is dropped rather than delivered to
//   a stranger.
// - Any thread may post to any thread's queue (Post). Only the owning thread
//   takes events from it, through the accept loop of one of its windows.
// - A thread's windows nest: the innermost open window's accept loop runs. It
//   takes the events addressed to it and the events addressed to "the thread"
//   (window 0); events for the thread's other windows wait in the queue until
//   their window's loop runs again. Timer events are made by the loop itself
//   from the runtime clock, never queued, so a tick is never queued twice.
// - Events name their window weakly (by id): an event for a window that is no
//   longer open on the thread is dropped when it is reached.
// - The queue is taken under the thread's lock; events are handled without it.
#pragma once

#include "platform/runtime/event.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace korv {

class Window;

class RuntimeThread {
 public:
  explicit RuntimeThread(ThreadNumber number);
  ThreadNumber Number() const { return number_; }

  void PostEvent(const Event& event);
  // Posts `eventCode` to each window open on this thread, innermost first, so
  // that each nested accept loop takes its own as it comes back to it; false
  // (and nothing posted) when none is open.
  bool PostToEachWindow(std::int32_t eventCode);

  // The accept loop's wait: the next event for `window` (which must be open on
  // this thread), or nullopt once the window has been closed. Before waiting
  // the thread's pending view changes are flushed.
  std::optional<Event> NextEventFor(Window& window);

  // Windows of this thread, outermost first. Called by Window::Open/Close.
  void AddWindow(Window* window);
  void RemoveWindow(Window* window);
  std::vector<Window*> Windows() const;
  Window* InnermostWindow() const;

  // Sends the coalesced changes of this thread's windows to the view.
  void FlushViewChanges();
  // As FlushViewChanges, but a window the view is still behind with (whose
  // last batch it has not drawn yet) keeps its changes for the next flush.
  void FlushViewChangesTheViewCanTake();

  void Wake();
  std::size_t PendingEvents() const;

  // The wake-ups so far (each post, Wake and clock change makes one), and
  // whether the accept loop is waiting now, having looked at the queue and
  // the timer after the wake-up numbered `wakeups`. Once it is, an event or a
  // tick it has not taken by then it will not take without a further one: a
  // test asserts that something did not happen only after this handshake.
  std::uint64_t Wakeups() const;
  bool WaitsHavingSeen(std::uint64_t wakeups) const;

 private:
  bool IsOpenLocked(WindowId id) const;

  const ThreadNumber number_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Event> queue_;
  std::vector<Window*> windows_;
  std::uint64_t wakeups_ = 0;
  std::optional<std::uint64_t> waitingAt_;  // the wake-ups the loop had seen when it began to wait
};

// Starts `procedure` on a new runtime thread with (at least) `stackSize` bytes
// of stack and returns its number at once. The stack is rounded up to what the
// OS and the runtime need (kMinimumStackSize). Returns 0 when the OS refuses.
ThreadNumber StartThread(std::function<void()> procedure, std::size_t stackSize);

// The runtime's floor for a thread stack: the thread start hooks, the C++ and
// Qt libraries need this much whatever a caller asks for.
extern const std::size_t kMinimumStackSize;

// Makes the calling OS thread a runtime thread (the program body's thread, or a
// test's main thread) and returns its number. Calling it again returns the same number.
ThreadNumber AdoptCurrentThread();
// Undoes AdoptCurrentThread: runs the thread end hooks and drops the queue.
void ReleaseCurrentThread();

// The calling thread's number; 0 on a thread the runtime does not know (the view's).
ThreadNumber CurrentThreadNumber();
RuntimeThread* CurrentRuntimeThread();
std::shared_ptr<RuntimeThread> FindThread(ThreadNumber number);

// Posts an event to the thread `thread` (window 0: the innermost window at the
// time it is taken). False when no such thread is running.
bool Post(std::int32_t eventCode, ThreadNumber thread);
bool PostEvent(const Event& event, ThreadNumber thread);

// Lets the view draw what this thread has changed, then lets other threads
// run. A window whose last batch the view has not drawn yet keeps its
// changes until a later yield, or the thread's next wait for an event, hands
// them over: a thread that yields every few hundred steps while the view
// lags behind hands over fewer, larger batches instead of queueing one at
// each yield, each holding a copy of every control it changed.
void Yield();

// Blocks until the thread has ended, its OS thread included; false on
// timeout. For tests and shutdown.
bool WaitForThreadEnd(ThreadNumber thread, std::chrono::milliseconds timeout);

// Joins the OS threads of the started threads that have ended. The program
// calls it before it ends, so no thread is still cleaning up meanwhile.
void JoinEndedThreads();

bool IsThreadRunning(ThreadNumber thread);
std::vector<ThreadNumber> RunningThreads();

// Work done on every runtime thread as it starts and as it ends (per-thread
// error status, data files). Start hooks run in the order added, end hooks in
// reverse order. Add hooks before starting threads.
using ThreadHook = std::function<void(ThreadNumber)>;
void AddThreadStartHook(ThreadHook hook);
void AddThreadEndHook(ThreadHook hook);

// Wakes every runtime thread so it re-checks its timers (the clock changed).
void WakeAllThreads();

}  // namespace korv
