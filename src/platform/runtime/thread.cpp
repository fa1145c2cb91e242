/*
 * Gives runtime threads their numbers, event queues and lists of open windows, and keeps the OS
 * handles of ended threads until they are joined. StartThread registers a thread, ThreadMain runs
 * the start hooks, the procedure and the end hooks, and Unregister leaves the handle for
 * JoinExited. Posting looks the target up by number, queues the event and raises a wakeup count,
 * on which NextEventFor sleeps. The registry has one mutex and each RuntimeThread another; the
 * code here does not take one while holding the other.
 */
#include "platform/runtime/thread.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/runtime_log.h"
#include "platform/runtime/soft_assert.h"
#include "platform/runtime/view.h"
#include "platform/runtime/window.h"

#include <pthread.h>
#include <unistd.h>

#include <limits.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <set>
#include <thread>

namespace korv {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// Sanitizer builds need a higher floor, since instrumented code uses far more stack per call.
const std::size_t kMinimumStackSize = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
const std::size_t kMinimumStackSize = 1024 * 1024;
#else
const std::size_t kMinimumStackSize = 64 * 1024;
#endif
#else
const std::size_t kMinimumStackSize = 64 * 1024;
#endif

namespace {

// A number is in `threads` from Register to Unregister; that of a started thread then passes
// through `exited` and `joining`. Numbers count up from 1 and are not given out again, which
// leaves 0 to mean no thread.
struct ThreadRegistry {
  std::mutex mutex;
  std::condition_variable ended;
  std::map<ThreadNumber, std::shared_ptr<RuntimeThread>> threads;
  // Started threads whose procedure has returned. Their OS thread still runs
  // the C library's and Qt's per-thread clean-up; it has ended only once it
  // is joined, and a process that ends before then can crash in that
  // clean-up. Threads being joined are in `joining` meanwhile.
  std::map<ThreadNumber, pthread_t> exited;
  std::set<ThreadNumber> joining;
  ThreadNumber nextNumber = 1;
  std::vector<ThreadHook> startHooks;
  std::vector<ThreadHook> endHooks;
};

ThreadRegistry& Registry() {
  static ThreadRegistry* registry = new ThreadRegistry;  // outlives every thread, never destroyed
  return *registry;
}

// Null on a thread that was neither started nor adopted here. It shares ownership with the
// registry, so the object outlives whichever of the two lets go first.
thread_local std::shared_ptr<RuntimeThread> tCurrent;

std::shared_ptr<RuntimeThread> Register() {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  const ThreadNumber number = registry.nextNumber++;
  auto thread = std::make_shared<RuntimeThread>(number);
  registry.threads.emplace(number, thread);
  return thread;
}

enum class Hooks { Start, End };

// Runs a copy of the start or end hooks, without the registry's lock (a hook
// may itself use the thread registry). End hooks run in the reverse of the order
// they were added, so each one runs while what was set up before it still holds.
void RunHooks(Hooks which, ThreadNumber number) {
  std::vector<ThreadHook> hooks;
  {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    hooks = which == Hooks::Start ? registry.startHooks : registry.endHooks;
  }
  if (which == Hooks::End) {
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)(number);
  } else {
    for (const auto& hook : hooks) hook(number);
  }
}

// `self` is the OS thread a started thread ran on, left to be joined.
void Unregister(ThreadNumber number, std::optional<pthread_t> self = std::nullopt) {
  auto& registry = Registry();
  {
    std::lock_guard lock(registry.mutex);
    // Both steps happen under one lock, so a waiter that finds the number gone from `threads` also
    // finds the handle to join.
    registry.threads.erase(number);
    if (self) registry.exited.emplace(number, *self);
  }
  registry.ended.notify_all();
}

// Joins the exited thread `only`, or every exited thread when none is named.
void JoinExited(std::unique_lock<std::mutex>& lock, std::optional<ThreadNumber> only) {
  auto& registry = Registry();
  std::vector<std::pair<ThreadNumber, pthread_t>> handles;
  for (auto it = registry.exited.begin(); it != registry.exited.end();) {
    if (!only || it->first == *only) {
      handles.push_back(*it);
      // Moving the handle from `exited` to `joining` before the lock is dropped keeps a second
      // caller from joining it too, which pthread_join does not allow.
      registry.joining.insert(it->first);
      it = registry.exited.erase(it);
    } else {
      ++it;
    }
  }
  if (handles.empty()) return;
  // The caller passes the registry's lock held and gets it back held, but other threads may have
  // changed the registry in between.
  lock.unlock();
  for (const auto& [number, handle] : handles) pthread_join(handle, nullptr);
  lock.lock();
  for (const auto& [number, handle] : handles) registry.joining.erase(number);
  registry.ended.notify_all();
}

std::shared_ptr<RuntimeThread> Find(ThreadNumber number) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.threads.find(number);
  return it == registry.threads.end() ? nullptr : it->second;
}

// Belongs to StartThread until pthread_create succeeds, and to ThreadMain from then on.
struct StartPackage {
  std::shared_ptr<RuntimeThread> thread;
  std::function<void()> procedure;
};

void* ThreadMain(void* argument) {
  std::unique_ptr<StartPackage> package(static_cast<StartPackage*>(argument));
  tCurrent = package->thread;
  const ThreadNumber number = tCurrent->Number();
  RunHooks(Hooks::Start, number);
  // An exception leaving a thread's main function would terminate the whole process; here it costs
  // only this thread, and the end hooks still run.
  try {
    package->procedure();
  } catch (const std::exception& error) {
    qCWarning(lcRuntime, "korvalin: runtime thread %d ended by an error: %s", number, error.what());
  } catch (...) {
    qCWarning(lcRuntime, "korvalin: runtime thread %d ended by an unknown error", number);
  }
  package->procedure = nullptr;
  // The procedure was cleared first, so objects it captured are destroyed while this is still a
  // runtime thread and before the end hooks undo their set-up. The flush comes after the hooks to
  // carry window changes they make.
  RunHooks(Hooks::End, number);
  tCurrent->FlushViewChanges();
  tCurrent.reset();
  // Comes last, because from here on waiters take the thread as ended and may join it.
  Unregister(number, pthread_self());
  return nullptr;
}

// Raises the size to both minimums, then rounds up to whole pages, as some systems refuse other
// sizes. With 4096-byte pages and a 64 KiB floor, 70000 becomes 73728 (18 pages) and 0 becomes
// 65536.
std::size_t RoundStack(std::size_t requested) {
  std::size_t size =
      std::max<std::size_t>({requested, kMinimumStackSize, static_cast<std::size_t>(PTHREAD_STACK_MIN)});
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) size = (size + page - 1) / page * page;
  return size;
}

}  // namespace

RuntimeThread::RuntimeThread(ThreadNumber number) : number_(number) {}

void RuntimeThread::PostEvent(const Event& event) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(event);
    ++wakeups_;
  }
  wake_.notify_all();
}

bool RuntimeThread::PostToEachWindow(std::int32_t eventCode) {
  {
    std::lock_guard lock(mutex_);
    if (windows_.empty()) return false;
    // Goes from the innermost window outwards, so the window opened last comes first in the queue.
    // The whole batch counts as one wakeup.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
      queue_.push_back(Event{eventCode, (*it)->Id(), 0});
    ++wakeups_;
  }
  wake_.notify_all();
  return true;
}

void RuntimeThread::Wake() {
  {
    std::lock_guard lock(mutex_);
    ++wakeups_;
  }
  wake_.notify_all();
}

std::size_t RuntimeThread::PendingEvents() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::uint64_t RuntimeThread::Wakeups() const {
  std::lock_guard lock(mutex_);
  return wakeups_;
}

// True while the loop sleeps after searching the queue at wakeup count `wakeups` or later. A loop
// that went to sleep at count 5 answers true for 5, but false for 6 until it has woken and looked
// again.
bool RuntimeThread::WaitsHavingSeen(std::uint64_t wakeups) const {
  std::lock_guard lock(mutex_);
  return waitingAt_ && *waitingAt_ >= wakeups;
}

// The caller holds mutex_, which is not recursive, so this must not lock it again.
bool RuntimeThread::IsOpenLocked(WindowId id) const {
  return std::any_of(windows_.begin(), windows_.end(), [id](const Window* w) { return w->Id() == id; });
}

// Serves the window's open event first, then queued events, then a timer tick that is due, and
// otherwise sleeps until a wakeup or the next tick. Returns nullopt once the window is no longer
// in the list.
std::optional<Event> RuntimeThread::NextEventFor(Window& window) {
  // Only the owner takes its events; another thread's loop would take them
  // from under the owner's. That loop ends as if its window had closed.
  KORV_SOFT_ASSERT(lcRuntime, CurrentRuntimeThread() == this, return std::nullopt);
  for (;;) {
    // Must run before the lock is taken, since it locks mutex_ itself. It also brings the
    // handler's changes to the view before the loop sleeps.
    FlushViewChanges();
    std::unique_lock lock(mutex_);
    if (!IsOpenLocked(window.Id())) return std::nullopt;
    if (window.TakeOpenEvent()) return Event{EVENT_OPENWINDOW, window.Id(), 0};
    // An event for window 0 goes to the window opened last. With windows 3 and 7 open in that
    // order, the loop of 7 takes it and stamps it with 7, while the loop of 3 leaves it queued.
    const bool innermost = !windows_.empty() && windows_.back() == &window;
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->window == window.Id() || (it->window == 0 && innermost)) {
        Event event = *it;
        queue_.erase(it);
        event.window = window.Id();
        return event;
      }
      if (it->window != 0 && !IsOpenLocked(it->window)) {
        it = queue_.erase(it);  // its window has gone
      } else {
        ++it;
      }
    }

    const Clock& clock = CurrentClock();
    const std::int64_t now = clock.Now().monotonic;
    const std::optional<std::int64_t> tick = window.NextTick();
    if (tick && now >= *tick) {
      window.TickTaken(now);
      return Event{EVENT_TIMER, window.Id(), 0};
    }

    // Read under the same lock as the queue search, so a post that arrives before the wait begins
    // changes the count and is not missed.
    const std::uint64_t seen = wakeups_;
    auto woken = [&] { return wakeups_ != seen; };
    waitingAt_ = seen;
    // Clock units are 10 ms: a tick 25 units away waits 250 ms. When the clock does not run,
    // sleeping would not bring the tick nearer, so only a wakeup ends the wait.
    if (tick && clock.Runs()) {
      wake_.wait_for(lock, std::chrono::milliseconds((*tick - now) * 10), woken);
    } else {
      wake_.wait(lock, woken);
    }
    waitingAt_.reset();
  }
}

void RuntimeThread::AddWindow(Window* window) {
  // A window opens on the thread that opens it (Window::Open): on another
  // thread's list its events would wait for a loop that never runs them.
  KORV_SOFT_ASSERT(lcRuntime, CurrentRuntimeThread() == this, return );
  {
    std::lock_guard lock(mutex_);
    windows_.push_back(window);
  }
  Wake();
}

void RuntimeThread::RemoveWindow(Window* window) {
  {
    std::lock_guard lock(mutex_);
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  }
  // Lets a loop asleep on the removed window wake, find it gone and return nullopt.
  Wake();
}

std::vector<Window*> RuntimeThread::Windows() const {
  std::lock_guard lock(mutex_);
  return windows_;
}

Window* RuntimeThread::InnermostWindow() const {
  std::lock_guard lock(mutex_);
  return windows_.empty() ? nullptr : windows_.back();
}

void RuntimeThread::FlushViewChanges() {
  // Windows() returns a copy, so mutex_ is free while the view is called.
  for (Window* window : Windows()) {
    WindowChanges changes = window->TakeChanges();
    if (!changes.Empty()) CurrentView().Update(changes);
  }
}

void RuntimeThread::FlushViewChangesTheViewCanTake() {
  View& view = CurrentView();
  for (Window* window : Windows()) {
    // Checked before the changes are taken, so those of a skipped window stay with it for a later
    // flush.
    if (view.Behind(window->Id())) continue;
    WindowChanges changes = window->TakeChanges();
    if (!changes.Empty()) view.Update(changes);
  }
}

ThreadNumber StartThread(std::function<void()> procedure, std::size_t stackSize) {
  // Threads nobody waited for are joined here, and the last of them as the
  // process ends.
  static const bool joinedAtExit = std::atexit(&JoinEndedThreads) == 0;
  (void)joinedAtExit;
  JoinEndedThreads();
  // Registered before the OS thread exists, so events can be posted to the number as soon as the
  // caller has it.
  auto thread = Register();
  const ThreadNumber number = thread->Number();
  auto* package = new StartPackage{std::move(thread), std::move(procedure)};

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, RoundStack(stackSize));
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
  pthread_t handle;
  const int result = pthread_create(&handle, &attributes, &ThreadMain, package);
  pthread_attr_destroy(&attributes);
  // ThreadMain did not run, so the package is still owned here, and there is no handle to leave
  // for joining. The caller gets 0.
  if (result != 0) {
    delete package;
    Unregister(number);
    return 0;
  }
  return number;
}

// A second call returns the number already held. The thread stays listed as running until it calls
// ReleaseCurrentThread itself.
ThreadNumber AdoptCurrentThread() {
  if (tCurrent) return tCurrent->Number();
  tCurrent = Register();
  RunHooks(Hooks::Start, tCurrent->Number());
  return tCurrent->Number();
}

void ReleaseCurrentThread() {
  if (!tCurrent) return;
  const ThreadNumber number = tCurrent->Number();
  RunHooks(Hooks::End, number);
  tCurrent->FlushViewChanges();
  tCurrent.reset();
  // No handle is passed: the thread was not created here and is not to be joined here.
  Unregister(number);
}

ThreadNumber CurrentThreadNumber() { return tCurrent ? tCurrent->Number() : 0; }

RuntimeThread* CurrentRuntimeThread() { return tCurrent.get(); }

std::shared_ptr<RuntimeThread> FindThread(ThreadNumber number) { return Find(number); }

bool Post(std::int32_t eventCode, ThreadNumber thread) { return PostEvent(Event{eventCode, 0, 0}, thread); }

bool PostEvent(const Event& event, ThreadNumber thread) {
  // The shared pointer keeps the target alive if it ends meanwhile. True therefore means queued,
  // not handled.
  auto target = Find(thread);
  if (!target) return false;
  target->PostEvent(event);
  return true;
}

void Yield() {
  if (tCurrent) tCurrent->FlushViewChangesTheViewCanTake();
  std::this_thread::yield();
}

// The timeout covers only the wait for the thread to leave the registry; the join after it is not
// limited. A number that is not registered counts as ended.
bool WaitForThreadEnd(ThreadNumber thread, std::chrono::milliseconds timeout) {
  auto& registry = Registry();
  std::unique_lock lock(registry.mutex);
  if (!registry.ended.wait_for(lock, timeout, [&] { return registry.threads.count(thread) == 0; }))
    return false;
  JoinExited(lock, thread);
  // Another waiter may be joining it: its clean-up takes moments at most.
  registry.ended.wait(lock, [&] { return registry.joining.count(thread) == 0; });
  return true;
}

void JoinEndedThreads() {
  std::unique_lock lock(Registry().mutex);
  JoinExited(lock, std::nullopt);
}

// True from registration, even before the procedure begins, until the end hooks and the last flush
// are done.
bool IsThreadRunning(ThreadNumber thread) { return Find(thread) != nullptr; }

std::vector<ThreadNumber> RunningThreads() {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  std::vector<ThreadNumber> numbers;
  for (const auto& [number, thread] : registry.threads) numbers.push_back(number);
  return numbers;
}

void AddThreadStartHook(ThreadHook hook) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.startHooks.push_back(std::move(hook));
}

// Threads already running will run this hook too, because the list is copied only when a thread
// ends. A start hook reaches only threads that begin after it was added.
void AddThreadEndHook(ThreadHook hook) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.endHooks.push_back(std::move(hook));
}

void WakeAllThreads() {
  // Shared pointers are gathered first, so each thread object lives through its Wake and the
  // registry's lock is free by then.
  std::vector<std::shared_ptr<RuntimeThread>> threads;
  {
    auto& registry = Registry();
    std::lock_guard lock(registry.mutex);
    for (const auto& [number, thread] : registry.threads) threads.push_back(thread);
  }
  for (const auto& thread : threads) thread->Wake();
}

}  // namespace korv
