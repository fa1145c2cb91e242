// What the view tests share: the test program's QApplication, running the GUI
// thread's events with a deadline, and windows run by runtime threads of their
// own that note every event they take together with the thread that took it.
//
// The test program's main thread is the GUI thread. Runtime work happens on
// threads started with StartThread; while a test waits for them it keeps the
// GUI thread's event loop running, or the view would never draw their batches.
#pragma once

#include "platform/classes/window_manager.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "platform/view/qt/qt_view.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korv::test {

// The QApplication of the test program, made on its main thread before the first test.
class QtApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_view";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
    application_->setQuitOnLastWindowClosed(false);
  }
  void TearDown() override { application_.reset(); }

 private:
  std::unique_ptr<QApplication> application_;
};

inline ::testing::Environment* const kQtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Runs the GUI thread's events until `done` holds or the deadline passes.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Runs the GUI thread's events for a while: only for what has no end to
// wait for (a picture taken for a person to look at). A check that something
// did not happen waits for PumpUntilSettled instead.
inline void PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

// The GUI thread handles what is pending now: what it posts to runtime
// threads while doing so is in their queues when this returns.
inline void PumpPending() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Before a check that something did not happen: the GUI thread handles what
// is pending, runtime thread `thread` takes all that the view posted to it
// until then and waits again (having sent the view its changes), and the GUI
// thread handles those. Repeated until a round brings `thread` no new wake-up,
// so a reply to a reply is waited for too. A thread that has ended takes
// nothing more: that is settled as well. False at the deadline.
inline bool PumpUntilSettled(ThreadNumber thread) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  for (;;) {
    PumpPending();
    const std::shared_ptr<RuntimeThread> runtime = FindThread(thread);
    if (!runtime) return true;
    const std::uint64_t wakeups = runtime->Wakeups();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (!PumpUntil([&] { return runtime->WaitsHavingSeen(wakeups) || !IsThreadRunning(thread); }, left)) {
      return false;
    }
    PumpPending();
    if (!IsThreadRunning(thread)) return true;
    if (runtime->Wakeups() == wakeups && runtime->WaitsHavingSeen(wakeups)) return true;
  }
}

struct TakenEvent {
  Event event;
  ThreadNumber thread = 0;  // the runtime thread whose accept loop took it
};

class EventLog {
 public:
  void Note(const Event& event, ThreadNumber thread) {
    std::lock_guard lock(mutex_);
    events_.push_back({event, thread});
  }
  std::vector<TakenEvent> Taken() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The first event with this code (and control, unless -1) taken so far.
  std::optional<TakenEvent> Find(std::int32_t code, ControlNumber control = -1) const {
    std::lock_guard lock(mutex_);
    for (const TakenEvent& taken : events_) {
      if (taken.event.code == code && (control < 0 || taken.event.control == control)) return taken;
    }
    return std::nullopt;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<TakenEvent> events_;
};

// A window of its own runtime thread, run by the platform's WindowManager.
// `build` fills the model before it opens (it is shown by the open-window
// step); `onEvent` sees each event on the owning thread after it is noted.
// The destructor asks the window to close and waits for its thread.
class ThreadWindow {
 public:
  using Build = std::function<void(Window&)>;
  using OnEvent = std::function<void(Window&, const Event&)>;

  explicit ThreadWindow(WindowKind kind, Build build = {}, OnEvent onEvent = {})
      : shared_(std::make_shared<Shared>()) {
    std::shared_ptr<Shared> shared = shared_;
    thread_ = StartThread(
        [shared, kind, build = std::move(build), onEvent = std::move(onEvent)] {
          Window window(kind);
          if (build) build(window);
          Manager manager(window, *shared, onEvent);
          manager.Run();
        },
        0);
    WaitUntil([&] { return shared_->id.load() != 0; });
  }
  ~ThreadWindow() { Close(); }
  ThreadWindow(const ThreadWindow&) = delete;
  ThreadWindow& operator=(const ThreadWindow&) = delete;

  ThreadNumber Thread() const { return thread_; }
  WindowId Id() const { return shared_->id.load(); }
  const EventLog& Events() const { return shared_->log; }

  // Runs `job` on the owning thread between two of its events; true once it has run.
  bool RunOnOwner(std::function<void(Window&)> job) {
    int target = 0;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->jobs.push_back(std::move(job));
      target = ++shared_->jobsAsked;
    }
    PostEvent(Event{kRunJobs, Id(), 0}, thread_);
    return PumpUntil([&] { return shared_->jobsDone.load() >= target; });
  }

  // Asks the window to close as its close box would and waits for the thread's end.
  bool Close() {
    if (!IsThreadRunning(thread_)) return true;
    PostEvent(Event{EVENT_CLOSEWINDOW, Id(), 0}, thread_);
    return PumpUntil([&] { return !IsThreadRunning(thread_); });
  }

  static constexpr std::int32_t kRunJobs = EVENT_USER + 99;

 private:
  struct Shared {
    std::atomic<WindowId> id{0};
    EventLog log;
    std::mutex mutex;
    std::deque<std::function<void(Window&)>> jobs;
    int jobsAsked = 0;
    std::atomic<int> jobsDone{0};
  };

  class Manager final : public WindowManager {
   public:
    Manager(Window& window, Shared& shared, OnEvent onEvent)
        : window_(window), shared_(shared), onEvent_(std::move(onEvent)) {}

    std::int32_t Init() override {
      if (std::int32_t level = WindowManager::Init(); level != LEVEL_BENIGN) return level;
      WindowManager::Open(window_, nullptr);
      shared_.id = window_.Id();
      return LEVEL_BENIGN;
    }
    std::int32_t TakeEvent() override {
      shared_.log.Note(CurrentEvent(), CurrentThreadNumber());
      if (EventCode() == kRunJobs) RunJobs();
      if (onEvent_) onEvent_(window_, CurrentEvent());
      return WindowManager::TakeEvent();
    }

   private:
    void RunJobs() {
      for (;;) {
        std::function<void(Window&)> job;
        {
          std::lock_guard lock(shared_.mutex);
          if (shared_.jobs.empty()) return;
          job = std::move(shared_.jobs.front());
          shared_.jobs.pop_front();
        }
        job(window_);
        ++shared_.jobsDone;
      }
    }
    Window& window_;
    Shared& shared_;
    OnEvent onEvent_;
  };

  std::shared_ptr<Shared> shared_;
  ThreadNumber thread_ = 0;
};

// Each test draws with a Qt view of its own, shut down at the end of the test.
class QtViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_ = std::make_shared<QtView>();
    InstallView(view_);
  }
  void TearDown() override {
    view_->Shutdown();
    InstallView(nullptr);
  }

  // The widget showing `window`, once the view has drawn it visible; null at the deadline.
  template <class Widget>
  Widget* Shown(const ThreadWindow& window) {
    Widget* widget = nullptr;
    PumpUntil([&] {
      widget = qobject_cast<Widget*>(view_->WidgetFor(window.Id()));
      return widget && widget->isVisible();
    });
    return widget && widget->isVisible() ? widget : nullptr;
  }

  // The action the frame shows for its menu entry `number` (a menu's own action for a menu).
  QAction* MenuEntry(const ThreadWindow& frame, ControlNumber number) const {
    return view_->MenuEntryFor(frame.Id(), number);
  }

  std::shared_ptr<QtView> view_;
};

// The entries of a menu bar or menu, separators as "---".
inline QStringList MenuEntries(const QWidget& container) {
  QStringList entries;
  for (const QAction* action : container.actions())
    entries << (action->isSeparator() ? QStringLiteral("---") : action->text());
  return entries;
}

// The message box on screen, if one is.
inline QMessageBox* VisibleMessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
  }
  return nullptr;
}

inline QMessageBox* WaitForMessageBox() {
  QMessageBox* box = nullptr;
  PumpUntil([&] { return (box = VisibleMessageBox()) != nullptr; });
  return box;
}

}  // namespace korv::test
