/*
 * Runs window managers on threads of their own and checks the order of their steps, the response
 * Run returns and the state left behind; further tests cover per-thread error status and fuzzy
 * match scores. RecordingManager notes each overridden step and passes it on to WindowManager, so
 * the real behaviour is what gets recorded. Window, manager and loop live inside the thread's
 * function, and results leave it through variables captured by reference. The test waits for the
 * thread to end before it checks them.
 */
#include "platform/classes/window_manager.h"
#include "platform/classes/error_class.h"
#include "platform/classes/fuzzy_class.h"
#include "platform/classes/toolbar_class.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace korv {
namespace {

// A manager that writes down each step it is given, in order.
class RecordingManager : public WindowManager {
 public:
  // A non-zero initLevel makes Init return that level without opening the window.
  explicit RecordingManager(Window& window, std::int32_t initLevel = 0)
      : window_(window), initLevel_(initLevel) {}

  std::int32_t Init() override {
    Note("Init");
    // The base goes first, and its non-zero level wins over initLevel_. Either one returns before
    // the window is opened.
    if (std::int32_t level = WindowManager::Init(); level != 0) return level;
    if (initLevel_ != 0) return initLevel_;
    // The qualified name is needed: the Open() declared below hides the base overload that takes a
    // window.
    WindowManager::Open(window_, nullptr);
    return 0;
  }
  void Open() override {
    Note("Open");
    WindowManager::Open();
  }
  void Ask() override {
    Note("Ask");
    WindowManager::Ask();
  }
  std::int32_t TakeWindowEvent() override {
    Note("TakeWindowEvent " + std::to_string(EventCode()));
    return WindowManager::TakeWindowEvent();
  }
  std::int32_t TakeFieldEvent() override {
    Note("TakeFieldEvent " + std::to_string(Field()));
    // Completion is posted while the event for control 2 is being handled, which lets a test end
    // the loop from inside it. The base still handles the event afterwards.
    if (Field() == 2) PostCompleted();
    return WindowManager::TakeFieldEvent();
  }
  std::int32_t Kill() override {
    Note("Kill");
    return WindowManager::Kill();
  }

  // Returns a copy made under the lock, so the list stays usable after the manager is gone.
  std::vector<std::string> Steps() {
    std::lock_guard lock(mutex_);
    return steps_;
  }

 private:
  // Called on entry to a step, before the base runs, so a step started from within the base call
  // is listed after the one that started it.
  void Note(std::string step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }
  Window& window_;
  std::int32_t initLevel_;
  std::mutex mutex_;
  std::vector<std::string> steps_;
};

TEST(WindowManager, RunTakesItsStepsInOrder) {
  std::vector<std::string> steps;
  std::atomic<std::int32_t> response{-1};
  std::atomic<bool> visibleAfterOpen{false};
  std::atomic<WindowId> id{0};
  const ThreadNumber thread = StartThread(
      [&] {
        Window window(WindowKind::Dialog);
        window.CreateControl(ControlType::Button, 1);
        window.CreateControl(ControlType::Button, 2);
        id = window.Id();
        RecordingManager manager(window);
        // Queued before the loop runs: they wait behind the open-window event.
        PostEvent(Event{EVENT_ACCEPTED, window.Id(), 1}, CurrentThreadNumber());
        // Names no window and no control, and is expected in TakeWindowEvent rather than
        // TakeFieldEvent.
        PostEvent(Event{EVENT_USER + 3, 0, 0}, CurrentThreadNumber());
        PostEvent(Event{EVENT_ACCEPTED, window.Id(), 2}, CurrentThreadNumber());
        PostEvent(Event{EVENT_ACCEPTED, window.Id(), 1},
                  CurrentThreadNumber());  // after the loop ended: never taken
        response = manager.Run();
        // Read after Run has returned, so it shows the state Kill leaves.
        visibleAfterOpen = window.State().visible;
        steps = manager.Steps();
        EXPECT_FALSE(window.IsOpen());
      },
      0);
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));
  // Control 1 gives "TakeFieldEvent 1", the user event follows, and control 2 posts completion.
  // Kill comes next, so the second event for control 1 leaves no entry.
  const std::vector<std::string> expected = {"Init",
                                             "Ask",
                                             "TakeWindowEvent " + std::to_string(EVENT_OPENWINDOW),
                                             "Open",
                                             "TakeFieldEvent 1",
                                             "TakeWindowEvent " + std::to_string(EVENT_USER + 3),
                                             "TakeFieldEvent 2",
                                             "Kill"};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(response.load(), RESPONSE_COMPLETED);
  EXPECT_FALSE(visibleAfterOpen.load()) << "closed by Kill";
}

TEST(WindowManager, AnInitLevelStopsTheWindowBeforeItOpens) {
  std::vector<std::string> steps;
  // Starts as true, so the check below passes only if the thread really stored false.
  std::atomic<bool> opened{true};
  const ThreadNumber thread = StartThread(
      [&] {
        Window window(WindowKind::Tool);
        RecordingManager manager(window, LEVEL_FATAL);
        manager.Run();
        steps = manager.Steps();
        opened = window.IsOpen();
      },
      0);
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));
  // No "Kill" either: a manager whose Init returns a level gets no further step.
  EXPECT_EQ(steps, (std::vector<std::string>{"Init"}));
  EXPECT_FALSE(opened.load());
}

TEST(WindowManager, CloseRequestEndsTheLoopAsCancelled) {
  std::atomic<std::int32_t> response{-1};
  std::atomic<bool> running{false};
  std::atomic<WindowId> id{0};
  // Declared outside the thread so that it outlives the manager and can still be asked for it at
  // the end.
  ToolbarClass toolbar;
  const ThreadNumber thread = StartThread(
      [&] {
        Window window(WindowKind::Frame);
        id = window.Id();
        RecordingManager manager(window);
        manager.AddItem(toolbar);
        running = true;
        response = manager.Run();
      },
      0);
  // running is set just before Run, so it does not prove that the loop has started. The next wait
  // therefore repeats its call until WithWindow reports true.
  ASSERT_TRUE(test::WaitUntil([&] { return running.load() && id.load() != 0; }));
  ASSERT_TRUE(
      test::WaitUntil([&] { return Window::WithWindow(id.load(), [](Window& w) { w.PostClose(); }); }));
  ASSERT_TRUE(WaitForThreadEnd(thread, test::kDeadline));
  EXPECT_EQ(response.load(), RESPONSE_CANCELLED);
  EXPECT_EQ(toolbar.Manager(), nullptr) << "the registered item was killed with the window";
}

TEST(ErrorClass, EachThreadHasItsOwnErrorStatus) {
  InstallThreadErrorStatus();
  std::atomic<ErrorStatusClass*> first{nullptr}, second{nullptr};
  std::atomic<int> firstCode{-1};
  std::atomic<bool> release{false};
  const ThreadNumber a = StartThread(
      [&] {
        first = ThreadErrorStatus();
        ThreadErrorStatus()->SetError(11, "first");
        // Keeps the first thread alive until the second has ended, then reads its code again. With
        // one status shared by both, the 22 could have replaced the 11.
        test::WaitUntil([&] { return release.load(); });
        firstCode = ThreadErrorStatus()->Code();
      },
      0);
  const ThreadNumber b = StartThread(
      [&] {
        second = ThreadErrorStatus();
        ThreadErrorStatus()->SetError(22, "second");
      },
      0);
  ASSERT_TRUE(WaitForThreadEnd(b, test::kDeadline));
  release = true;
  ASSERT_TRUE(WaitForThreadEnd(a, test::kDeadline));
  EXPECT_NE(first.load(), nullptr);
  EXPECT_NE(second.load(), nullptr);
  EXPECT_NE(first.load(), second.load());
  EXPECT_EQ(firstCode.load(), 11);
}

TEST(ErrorClass, KeepsAndRemovesTheProcedureName) {
  ErrorClass errors;
  errors.SetProcedureName("MainMenu");
  EXPECT_EQ(errors.ProcedureName(), "MainMenu");
  errors.SetProcedureName();
  EXPECT_EQ(errors.ProcedureName(), "");
}

TEST(FuzzyClass, ScoresFollowTheOptions) {
  struct Case {
    bool caseInsensitive;
    bool wholeWords;
    const char* query;
    const char* text;
    std::int32_t score;
  };
  // Expected scores: 100 for the whole text, 90 for a query found inside it, 40 when one of two
  // words is found ("list" but not "invoice"), 30 when the letters only occur in order (c-s-t-m-r
  // in "Customer"), and 0 otherwise. With whole words on, "cust" drops from 90 to 0 while "list"
  // keeps 90. An empty query scores 0.
  const Case cases[] = {
      {false, false, "Customer", "Customer", 100},
      {false, false, "customer", "Customer", 0},  // case matters: no lower-case c in the text
      {false, false, "ustomer", "Customer", 90},
      {true, false, "customer", "Customer", 100},
      {true, false, "cust", "Customer list", 90},
      {true, false, "list invoice", "Customer list", 40},
      {true, false, "cstmr", "Customer", 30},
      {true, false, "zzz", "Customer", 0},
      {true, true, "cust", "Customer list", 0},  // not a word of its own
      {true, true, "list", "Customer list", 90},
      {true, true, "", "Customer", 0},
  };
  for (const Case& c : cases) {
    // A new matcher for each case, so no option carries over from the one before.
    FuzzyClass matcher;
    matcher.Init();
    matcher.SetOption(FuzzyClass::OPTION_CASE_INSENSITIVE, c.caseInsensitive);
    matcher.SetOption(FuzzyClass::OPTION_WHOLE_WORDS, c.wholeWords);
    EXPECT_EQ(matcher.Match(c.query, c.text), c.score) << c.query << " / " << c.text;
  }
}

}  // namespace
}  // namespace korv
