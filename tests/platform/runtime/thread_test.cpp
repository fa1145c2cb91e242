/*
 * Exercises runtime threads from the outside: their numbers, stacks, event queues, hooks, timers
 * and end. A test typically starts a thread that opens a window and loops on NextEventFor, while
 * the test thread posts events and waits for their effect. Results come back through atomics or a
 * Taken, and a ready flag or window id tells the test when posting may begin. The thread
 * procedures capture test locals by reference, so a thread has to end before its test returns.
 * Where a test shows that something did not happen, it first waits for the thread to settle, since
 * a check made too early would pass for the wrong reason.
 */
#include "platform/runtime/thread.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/window.h"
#include "support/settled.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace korv {
namespace {

using test::WaitUntil;

// Collects what a runtime thread's accept loop took, for the test thread to read.
struct Taken {
  // Guards events, which the runtime thread appends to while the test thread polls Size().
  std::mutex mutex;
  // The second member is the number of the thread that called Add, which shows where the event was
  // handled.
  std::vector<std::pair<Event, ThreadNumber>> events;
  void Add(const Event& event) {
    std::lock_guard lock(mutex);
    events.emplace_back(event, CurrentThreadNumber());
  }
  std::size_t Size() {
    std::lock_guard lock(mutex);
    return events.size();
  }
  // Returns a copy made under the lock, so the caller can index it without holding the mutex.
  std::vector<std::pair<Event, ThreadNumber>> Copy() {
    std::lock_guard lock(mutex);
    return events;
  }
};

TEST(RuntimeThread, NumbersAreGivenInOrderAndNeverReused) {
  std::atomic<bool> release{false};
  // Both procedures block on release, so the first thread is still alive when the second gets its
  // number and when IsThreadRunning is asked.
  const ThreadNumber first = StartThread([&] { WaitUntil([&] { return release.load(); }); }, 0);
  const ThreadNumber second = StartThread([&] { WaitUntil([&] { return release.load(); }); }, 0);
  ASSERT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  EXPECT_TRUE(IsThreadRunning(first));
  release = true;
  ASSERT_TRUE(WaitForThreadEnd(first, test::kDeadline));
  ASSERT_TRUE(WaitForThreadEnd(second, test::kDeadline));
  EXPECT_FALSE(Post(EVENT_USER, first)) << "an ended thread takes no events";
  const ThreadNumber third = StartThread([] {}, 0);
  // Both earlier threads have ended by now, so a number at or below second would mean that one was
  // given out again.
  EXPECT_GT(third, second);
  WaitForThreadEnd(third, test::kDeadline);
}

TEST(RuntimeThread, HonoursTheRequestedStackSize) {
  std::atomic<std::size_t> stack{0};
  const ThreadNumber thread = StartThread(
      [&] {
        pthread_attr_t attributes;
        // pthread_getattr_np fills in the attributes of the running thread, so this reads the
        // stack it really has and not the size that was asked for. The attributes object must be
        // destroyed afterwards.
        pthread_getattr_np(pthread_self(), &attributes);
        std::size_t size = 0;
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
        stack = size;
      },
      4 * 1024 * 1024);
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));
  // At least, not exactly: the system may give more than the size requested.
  EXPECT_GE(stack.load(), 4u * 1024 * 1024);

  // A small request (the calculator's 25,000 bytes) still gets a stack the runtime can live on.
  const ThreadNumber small = StartThread([&] { stack = 1; }, 25000);
  ASSERT_GT(small, 0);
  ASSERT_TRUE(WaitForThreadEnd(small, test::kDeadline));
  // stack held 4 MiB or more until here, so a 1 can only come from the second procedure having
  // run.
  EXPECT_EQ(stack.load(), 1u);
}

TEST(RuntimeThread, EventPostedFromAnotherThreadArrivesOnTheOwner) {
  Taken taken;
  std::atomic<ThreadNumber> owner{0};
  std::atomic<bool> ready{false};
  const ThreadNumber thread = StartThread(
      [&] {
        owner = CurrentThreadNumber();
        Window window(WindowKind::Dialog);
        window.Open();
        // Set after Open, so that the window exists and its open event comes before the one the
        // test posts.
        ready = true;
        while (auto event = CurrentRuntimeThread()->NextEventFor(window)) {
          taken.Add(*event);
          if (event->code == EVENT_USER + 7) break;
        }
      },
      0);
  ASSERT_TRUE(WaitUntil([&] { return ready.load(); }));
  // Posted from the test's own thread, which is no runtime thread at all.
  EXPECT_EQ(CurrentThreadNumber(), 0);
  ASSERT_TRUE(Post(EVENT_USER + 7, thread));
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));

  const auto events = taken.Copy();
  // Open itself queues EVENT_OPENWINDOW, which is why one Post leads to two events.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first.code, EVENT_OPENWINDOW);
  EXPECT_EQ(events[1].first.code, EVENT_USER + 7);
  EXPECT_EQ(events[1].second, owner.load()) << "taken on the window's own thread";
}

TEST(RuntimeThread, OuterWindowEventsWaitWhileTheInnerLoopRuns) {
  Taken outerTaken, innerTaken;
  std::atomic<WindowId> outerId{0}, innerId{0};
  std::atomic<bool> innerRunning{false}, releaseInner{false};
  const ThreadNumber thread = StartThread(
      [&] {
        RuntimeThread& self = *CurrentRuntimeThread();
        Window outer(WindowKind::Frame);
        outer.Open();
        outerId = outer.Id();
        // Taken here and thrown away, so that outerTaken later holds only what the test posted.
        // The inner window's open event is dropped in the same way below.
        self.NextEventFor(outer);  // its open-window event
        {
          Window inner(WindowKind::Dialog);
          inner.Open();
          innerId = inner.Id();
          self.NextEventFor(inner);
          // From here the thread reads through the inner window only; the test posts nothing
          // before it sees this flag.
          innerRunning = true;
          while (auto event = self.NextEventFor(inner)) {
            innerTaken.Add(*event);
            if (event->code == EVENT_CLOSEWINDOW) break;
          }
          inner.Close();
        }
        while (auto event = self.NextEventFor(outer)) {
          outerTaken.Add(*event);
          if (event->code == EVENT_CLOSEWINDOW) break;
        }
      },
      0);
  ASSERT_TRUE(WaitUntil([&] { return innerRunning.load(); }));
  PostEvent(Event{EVENT_USER + 1, outerId.load(), 0}, thread);  // for the frame: waits
  PostEvent(Event{EVENT_USER + 2, 0, 0}, thread);               // for the thread: the inner window takes it
  ASSERT_TRUE(WaitUntil([&] { return innerTaken.Size() == 1; }));
  // The inner loop has recorded its event but may not be back in its wait yet. Only once it has
  // settled do the zero count and the one pending event below prove that the frame's event was
  // passed over.
  ASSERT_TRUE(test::WaitUntilSettled(thread)) << "the inner loop waits again, the frame's event left queued";
  EXPECT_EQ(outerTaken.Size(), 0u) << "the frame handles nothing while the inner window runs";
  EXPECT_EQ(FindThread(thread)->PendingEvents(), 1u);

  PostEvent(Event{EVENT_CLOSEWINDOW, innerId.load(), 0}, thread);
  // Closing the inner window lets the outer loop start, and it finds the event that was queued all
  // along. Waiting for it here shows that it arrived without any further post to the frame.
  ASSERT_TRUE(WaitUntil([&] { return outerTaken.Size() == 1; }));
  PostEvent(Event{EVENT_CLOSEWINDOW, outerId.load(), 0}, thread);
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));

  EXPECT_EQ(innerTaken.Copy()[0].first.code, EVENT_USER + 2);
  EXPECT_EQ(outerTaken.Copy()[0].first.code, EVENT_USER + 1);
}

TEST(RuntimeThread, EventsForAClosedWindowAreDropped) {
  Taken taken;
  std::atomic<WindowId> goneId{0};
  std::atomic<bool> ready{false};
  const ThreadNumber thread = StartThread(
      [&] {
        RuntimeThread& self = *CurrentRuntimeThread();
        {
          Window gone(WindowKind::Dialog);
          gone.Open();
          // The id outlives its window: the block ends before the second window is made, so goneId
          // names a window that no longer exists.
          goneId = gone.Id();
        }
        Window window(WindowKind::Dialog);
        window.Open();
        ready = true;
        while (auto event = self.NextEventFor(window)) {
          taken.Add(*event);
          if (event->code == EVENT_CLOSEWINDOW) break;
        }
      },
      0);
  ASSERT_TRUE(WaitUntil([&] { return ready.load(); }));
  PostEvent(Event{EVENT_USER, goneId.load(), 0}, thread);
  // Posted after the event for the closed window and without a window id, so the open window takes
  // it. When the loop ends on it, the earlier event has had its turn and would show up as a third
  // entry.
  Post(EVENT_CLOSEWINDOW, thread);
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));
  const auto events = taken.Copy();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first.code, EVENT_OPENWINDOW);
  EXPECT_EQ(events[1].first.code, EVENT_CLOSEWINDOW);
}

TEST(RuntimeThread, StartAndEndHooksRunOnTheThreadItself) {
  // Static because the hooks stay registered after this test body returns and must not refer to
  // its locals.
  static std::atomic<int> started{0}, ended{0};
  static std::atomic<ThreadNumber> hookThread{0};
  static std::once_flag once;
  // Running the test again in the same process would otherwise register the hooks twice, and the
  // differences checked below would be 2.
  std::call_once(once, [] {
    AddThreadStartHook([](ThreadNumber number) {
      ++started;
      // Stores -1 when the hook runs on some thread other than the one it is told about, which the
      // last check then catches.
      hookThread = CurrentThreadNumber() == number ? number : -1;
    });
    AddThreadEndHook([](ThreadNumber) { ++ended; });
  });
  // The counters may already hold counts from other threads, so only the difference across this
  // one thread is checked.
  const int startedBefore = started, endedBefore = ended;
  const ThreadNumber thread = StartThread([] {}, 0);
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));
  EXPECT_EQ(started - startedBefore, 1);
  EXPECT_EQ(ended - endedBefore, 1);
  EXPECT_EQ(hookThread.load(), thread);
}

// Qt and the C library clean up after a thread once its procedure has
// returned; a program that ends meanwhile can crash in that clean-up, so the
// wait lasts until the OS thread itself has gone.
struct SlowCleanUp {
  std::atomic<bool>* done = nullptr;
  ~SlowCleanUp() {
    // The delay widens the gap between the procedure's return and the end of the thread. A wait
    // that stopped at the return would find done still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done) done->store(true);
  }
};
thread_local SlowCleanUp tCleanUp;

TEST(RuntimeThread, WaitingForTheEndIncludesTheThreadsOwnCleanUp) {
  // The count includes the test thread: 1 means it waits alone, 3 means two more std::threads wait
  // for the same end at the same time.
  for (int waiters : {1, 3}) {
    std::atomic<bool> done{false};
    // Using tCleanUp here gives this thread its own object, whose destructor runs after the lambda
    // has returned. done must therefore outlive the thread and not merely the procedure.
    const ThreadNumber thread = StartThread([&done] { tCleanUp.done = &done; }, 0);
    std::vector<std::thread> others;
    std::atomic<int> sawItDone{0};
    for (int i = 1; i < waiters; ++i) {
      others.emplace_back([&] {
        if (WaitForThreadEnd(thread, test::kDeadline) && done.load()) ++sawItDone;
      });
    }
    ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));
    EXPECT_TRUE(done.load()) << waiters << " waiting";
    // The others capture locals of this loop pass by reference, so they are joined before the pass
    // ends.
    for (std::thread& other : others) other.join();
    EXPECT_EQ(sawItDone.load(), waiters - 1);
  }
}

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time of day is in hundredths of a second: 23 * 360000 + 59 * 6000 = 8,634,000, which is
    // 23:59:00, one minute short of midnight.
    clock_ = std::make_shared<FakeClock>(MakeDate(2026, 12, 16), 23 * 360000 + 59 * 6000);
    SetClock(clock_);
  }
  // Takes the fake clock out again so that it does not stay in place for tests outside this
  // fixture.
  void TearDown() override { SetClock(nullptr); }
  std::shared_ptr<FakeClock> clock_;
};

TEST_F(TimerTest, TicksFollowTheFakeClockAndAreNeverQueuedTwice) {
  std::atomic<int> ticks{0};
  std::atomic<bool> ready{false};
  std::atomic<WindowId> id{0};
  const ThreadNumber thread = StartThread(
      [&] {
        Window window(WindowKind::Frame);
        window.Open();
        id = window.Id();
        window.SetTimer(100);
        ready = true;
        while (auto event = CurrentRuntimeThread()->NextEventFor(window)) {
          if (event->code == EVENT_TIMER) ++ticks;
          if (event->code == EVENT_CLOSEWINDOW) break;
        }
      },
      0);
  ASSERT_TRUE(WaitUntil([&] { return ready.load(); }));
  clock_->Advance(99);
  // One hundredth short of the period of 100. The thread must have looked at the new time before
  // zero ticks means anything.
  ASSERT_TRUE(test::WaitUntilSettled(thread)) << "the loop has looked at the clock";
  EXPECT_EQ(ticks.load(), 0);
  clock_->Advance(1);
  ASSERT_TRUE(WaitUntil([&] { return ticks.load() == 1; }));
  // Three and a half periods at once give one tick, not three.
  clock_->Advance(350);
  ASSERT_TRUE(WaitUntil([&] { return ticks.load() == 2; }));
  // A second tick for the same jump would come after the count reached 2, so the count is read
  // again only once the loop is idle.
  ASSERT_TRUE(test::WaitUntilSettled(thread)) << "the loop waits for the next period";
  EXPECT_EQ(ticks.load(), 2);
  PostEvent(Event{EVENT_CLOSEWINDOW, id.load(), 0}, thread);
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));
}

TEST_F(TimerTest, TheDateRollsOverAtMidnight) {
  EXPECT_EQ(Today(), MakeDate(2026, 12, 16));
  clock_->Advance(6000);  // 23:59 + 1 minute
  EXPECT_EQ(Today(), MakeDate(2026, 12, 17));
  EXPECT_EQ(ClockTime(), 0);
  // A whole day and 150 hundredths from midnight on the 17th lands on the 18th at 1.5 seconds past
  // midnight, so the day and the rest are carried separately.
  clock_->Advance(kCentisecondsPerDay + 150);
  EXPECT_EQ(Today(), MakeDate(2026, 12, 18));
  EXPECT_EQ(ClockTime(), 150);
}

}  // namespace
}  // namespace korv

namespace korv {
namespace {

TEST(RuntimeThread, ATimerStartedFromAnotherThreadWakesTheOwner) {
  std::atomic<int> ticks{0};
  std::atomic<WindowId> id{0};
  const ThreadNumber thread = StartThread(
      [&] {
        Window window(WindowKind::Frame);
        window.Open();
        id = window.Id();
        while (auto event = CurrentRuntimeThread()->NextEventFor(window)) {
          // The first tick turns the timer off. With so short a period the count could otherwise
          // run past 1 between two polls of the test, which waits for exactly 1. The increment
          // happens only for timer events because && stops at the code check.
          if (event->code == EVENT_TIMER && ++ticks == 1) window.SetTimer(0);
          if (event->code == EVENT_CLOSEWINDOW) break;
        }
      },
      0);
  ASSERT_TRUE(test::WaitUntil([&] { return id.load() != 0; }));
  // The id is stored before the loop is entered, so seeing it does not yet mean that the thread is
  // waiting. Without this step the timer could be set before the wait began, and nothing would
  // have to be woken.
  ASSERT_TRUE(test::WaitUntilSettled(thread)) << "the owner now waits with no timer at all";
  ASSERT_TRUE(Window::WithWindow(id.load(), [](Window& window) { window.SetTimer(1); }));
  EXPECT_TRUE(test::WaitUntil([&] { return ticks.load() == 1; })) << "the sleeping owner saw the new timer";
  PostEvent(Event{EVENT_CLOSEWINDOW, id.load(), 0}, thread);
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));
}

}  // namespace
}  // namespace korv
