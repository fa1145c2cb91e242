// A feature module as the launcher sees it: the ten feature modules (QDTX,
// QDR1, ... QDTX5) are this one source, built once per module with
// KORV_FEATURE_MODULE set to the module's name.
//
// What each procedure does, from the launcher's side:
//   QDTX3 305  starts the activity-alarm thread, once; it holds
//              GV::ACTIVITYCHECKTHREAD at its own thread number while it runs
//              and ends at QDTX3_KILL.
//   QDTX  500  the send-mail job: the mail list and the message arrive as the
//              two texts (and so in the journal); then the frame is asked to
//              close, so the job goes back to the program that started it.
//   QDTX  9000 the menu's Exit: asks the frame to close, which takes the
//              user back to the log-in window.
//   QDTX  430  View > Refresh Toolbars: each running toolbar reloads its
//              definitions and rebuilds its buttons, and a closed
//              external-program toolbar is started again by the frame.
//   QDMAIL 7, 9, 203 and QDTX 43: the launcher's own duties at log-in, at the
//              end of the interactive loop, at the e-mail check and when the
//              frame opens; they return at once.
//   any other  opens a small window naming the module, the procedure, the two
//              texts and the calling thread, on a runtime thread of its own,
//              and returns at once; the window closes with its Close button,
//              and at the latest at the module's KILL.
//
// Every step and call is journalled by the exports (modules/sdk/journal.h).
//
// Built with KORV_FEATURE_STANDIN defined, the source makes no exports: its
// three bodies become korv::standin::Init, Kill and Entry (modules/sdk/
// standin.h), for a module of its own that owns some procedures and hands
// every other one to these (the SDK's korvalin_add_module(... STANDIN)).

#include "modules/qddf/gv.h"
#include "modules/sdk/module_abi.h"
#include "platform/classes/window_manager.h"
#include "platform/runtime/event.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/translation.h"
#include "platform/runtime/window.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifndef KORV_FEATURE_MODULE
#error "KORV_FEATURE_MODULE names the module this source is built as"
#endif

#define KORV_FEATURE_STRING_EXPANDED(NAME) #NAME
#define KORV_FEATURE_STRING(NAME) KORV_FEATURE_STRING_EXPANDED(NAME)

#ifdef KORV_FEATURE_STANDIN
#include "modules/sdk/standin.h"
static void ModuleEntry(const char* first, const char* second, std::int16_t procedure);
static void ModuleInit(korv::ErrorClass* errors, korv::INIClass* settings);
static void ModuleKill();
namespace {
std::atomic<korv::ErrorClass*> standinErrors{nullptr};
}
[[maybe_unused]] static korv::ErrorClass* ModuleErrors() { return standinErrors.load(); }
#else
KORV_MODULE_DEFINE(KORV_FEATURE_MODULE)
#endif

namespace {

constexpr std::string_view kModule = KORV_FEATURE_STRING(KORV_FEATURE_MODULE);

constexpr std::int16_t kStartActivityAlarm = 305;  // QDTX3
constexpr std::int16_t kSendMail = 500;            // QDTX
constexpr std::int16_t kFrameOpened = 43;          // QDTX
constexpr std::int16_t kExit = 9000;               // QDTX
constexpr std::int16_t kRefreshToolbars = 430;     // QDTX
constexpr std::int16_t kMailAtLogin = 7;           // QDMAIL
constexpr std::int16_t kMailAtEndOfLoop = 9;       // QDMAIL
constexpr std::int16_t kMailCheck = 203;           // QDMAIL
// Exists only so that the launcher's handling of a procedure that fails with
// an exception can be exercised against a real module; no menu names it.
constexpr std::int16_t kFailingProcedure = 9999;

constexpr std::size_t kWindowStack = 256 * 1024;
constexpr std::size_t kAlarmStack = 64 * 1024;
// How long KILL waits for the alarm thread before it gives up on it.
constexpr std::chrono::milliseconds kAlarmEndDeadline{5000};
constexpr std::chrono::milliseconds kAlarmStartDeadline{5000};
// How long KILL waits for the module's windows to close.
constexpr std::chrono::milliseconds kWindowCloseDeadline{5000};

bool IsModule(std::string_view name) { return kModule == name; }

// The frame's toolbar events, posted to the thread numbers the frame publishes.
constexpr std::int32_t EVT_REFRESH_USER_TOOLBAR = 1187;  // to GV::THREAD_TOOLBAR1
constexpr std::int32_t EVT_REFRESH_EXT_TOOLBAR = 1188;   // to GV::THREAD_TOOLBAR2
constexpr std::int32_t EVT_RESTART_EXT_TOOLBAR = 1192;   // to GV::THREAD_MAINFRAME

// Both toolbars rebuilt from the user's current definitions, where they
// stand; an external-program toolbar that is not running (closed, or
// switched off in the user's settings when the frame opened) is started
// again, and comes back where it was closed, or stays off if still switched off.
void RefreshToolbars() {
  if (const korv::ThreadNumber user = GV::THREAD_TOOLBAR1.load(); user != 0) {
    korv::Post(EVT_REFRESH_USER_TOOLBAR, user);
  }
  if (const korv::ThreadNumber programs = GV::THREAD_TOOLBAR2.load(); programs != 0) {
    korv::Post(EVT_REFRESH_EXT_TOOLBAR, programs);
  } else if (const korv::ThreadNumber frame = GV::THREAD_MAINFRAME.load(); frame != 0) {
    korv::Post(EVT_RESTART_EXT_TOOLBAR, frame);
  }
}

// The activity-alarm thread of QDTX3. At most one runs. The thread publishes
// its own number in GV::ACTIVITYCHECKTHREAD, so the frame, which starts it
// again whenever that number is 0, never starts a second one.
class ActivityAlarm {
 public:
  void Start() {
    std::unique_lock lock(mutex_);
    if (thread_ != 0) return;
    stop_ = false;
    running_ = false;
    thread_ = korv::StartThread([this] { Run(); }, kAlarmStack);
    if (thread_ == 0) return;
    // The entry returns with the alarm thread known to the frame.
    changed_.wait_for(lock, kAlarmStartDeadline, [this] { return running_; });
  }

  void Stop() {
    korv::ThreadNumber thread = 0;
    {
      std::lock_guard lock(mutex_);
      thread = thread_;
      stop_ = true;
    }
    changed_.notify_all();
    if (thread == 0) return;
    if (!korv::WaitForThreadEnd(thread, kAlarmEndDeadline)) {
      throw std::runtime_error("the activity-alarm thread did not end in time");
    }
  }

 private:
  void Run() {
    const korv::ThreadNumber self = korv::CurrentThreadNumber();
    GV::ACTIVITYCHECKTHREAD.store(self);
    {
      std::unique_lock lock(mutex_);
      running_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return stop_; });
      thread_ = 0;
      running_ = false;
    }
    // Only this thread's own number is taken back.
    korv::ThreadNumber expected = self;
    GV::ACTIVITYCHECKTHREAD.compare_exchange_strong(expected, 0);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  korv::ThreadNumber thread_ = 0;
  bool running_ = false;
  bool stop_ = false;
};

ActivityAlarm& Alarm() {
  // Never destroyed: an alarm thread still running when the process exits
  // must not find its lock gone.
  static ActivityAlarm* alarm = new ActivityAlarm;
  return *alarm;
}

// The window a procedure shows: what was asked of whom, and a Close button.
class ProcedureWindow : public korv::WindowManager {
 public:
  ProcedureWindow(std::string caption, std::vector<std::string> lines) : window_(korv::WindowKind::Child) {
    window_.SetCaption(std::move(caption));
    window_.SetGeometry({0, 0, 200, 24 + 12 * static_cast<std::int32_t>(lines.size())});
    std::int32_t y = 6;
    for (std::string& line : lines) {
      const korv::ControlNumber text = window_.CreateControl(korv::ControlType::String);
      window_.SetControlText(text, std::move(line));
      window_.SetControlRect(text, {6, y, 188, 10});
      window_.ShowControl(text);
      y += 12;
    }
    close_ = window_.CreateControl(korv::ControlType::Button);
    window_.SetControlText(close_, korv::Tr("StandIn", "Close"));
    window_.SetControlRect(close_, {146, y, 48, 14});
    window_.SetDefaultButton(close_, true);
    window_.SetCancelButton(close_, true);
    window_.ShowControl(close_);
  }

  std::int32_t Init() override {
    if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
    WindowManager::Open(window_, nullptr);
    return korv::LEVEL_BENIGN;
  }

  std::int32_t TakeFieldEvent() override {
    if (Field() == close_ && EventCode() == korv::EVENT_ACCEPTED) PostCompleted();
    return WindowManager::TakeFieldEvent();
  }

 private:
  korv::Window window_;
  korv::ControlNumber close_ = 0;
};

// The threads of the windows this module's procedures opened and that are
// still open, so that KILL can close them rather than leave them to the end
// of the process. A thread is added under the lock that it needs to take
// itself off, so it is never taken off before it was put on.
class WindowThreads {
 public:
  template <class Procedure>
  void Start(Procedure&& procedure) {
    std::lock_guard lock(mutex_);
    const korv::ThreadNumber thread = korv::StartThread(
        [this, procedure = std::forward<Procedure>(procedure)]() mutable {
          // Taken off however the window's procedure ends.
          struct TakeOff {
            WindowThreads& owner;
            ~TakeOff() {
              std::lock_guard lock(owner.mutex_);
              owner.threads_.erase(korv::CurrentThreadNumber());
            }
          } takeOff{*this};
          procedure();
        },
        kWindowStack);
    if (thread == 0) throw std::runtime_error("no thread could be started for its window");
    threads_.insert(thread);
  }

  // Asks every window to close, as its close box would, and waits for them.
  bool CloseAll(std::chrono::milliseconds deadline) {
    std::set<korv::ThreadNumber> threads;
    {
      std::lock_guard lock(mutex_);
      threads = threads_;
    }
    for (korv::ThreadNumber thread : threads) korv::Post(korv::EVENT_CLOSEWINDOW, thread);
    bool allEnded = true;
    for (korv::ThreadNumber thread : threads) allEnded = korv::WaitForThreadEnd(thread, deadline) && allEnded;
    return allEnded;
  }

 private:
  std::mutex mutex_;
  std::set<korv::ThreadNumber> threads_;
};

WindowThreads& Windows() {
  // Never destroyed, like the alarm: a window thread may end after the
  // process has begun to exit.
  static WindowThreads* windows = new WindowThreads;
  return *windows;
}

void OpenProcedureWindow(const char* first, const char* second, std::int16_t procedure) {
  const korv::ThreadNumber caller = korv::CurrentThreadNumber();
  std::string caption =
      korv::Fill(korv::Tr("StandIn", "%1 procedure %2"), {kModule, std::to_string(procedure)});
  std::vector<std::string> lines{
      korv::Fill(korv::Tr("StandIn", "Module: %1"), {kModule}),
      korv::Fill(korv::Tr("StandIn", "Procedure: %1"), {std::to_string(procedure)}),
      korv::Fill(korv::Tr("StandIn", "First text: %1"), {first}),
      korv::Fill(korv::Tr("StandIn", "Second text: %1"), {second}),
      korv::Fill(korv::Tr("StandIn", "Called from thread %1"), {std::to_string(caller)}),
  };
  Windows().Start([caption = std::move(caption), lines = std::move(lines)]() mutable {
    ProcedureWindow window(std::move(caption), std::move(lines));
    window.Run();
  });
}

}  // namespace

static void ModuleInit(korv::ErrorClass*, korv::INIClass*) {}

static void ModuleKill() {
  const bool windowsClosed = Windows().CloseAll(kWindowCloseDeadline);
  if (IsModule("QDTX3")) Alarm().Stop();
  if (!windowsClosed) throw std::runtime_error("a window of the module did not close in time");
}

static void ModuleEntry(const char* first, const char* second, std::int16_t procedure) {
  if (procedure == kFailingProcedure) {
    throw std::runtime_error("procedure " + std::to_string(procedure) + " of " + std::string(kModule) +
                             " is there to fail");
  }
  if (IsModule("QDTX3") && procedure == kStartActivityAlarm) {
    Alarm().Start();
    return;
  }
  if (IsModule("QDTX") && (procedure == kSendMail || procedure == kExit)) {
    if (const korv::ThreadNumber frame = GV::THREAD_MAINFRAME.load(); frame != 0) {
      korv::Post(korv::EVENT_CLOSEWINDOW, frame);
    }
    return;
  }
  if (IsModule("QDTX") && procedure == kFrameOpened) return;
  if (IsModule("QDTX") && procedure == kRefreshToolbars) {
    RefreshToolbars();
    return;
  }
  if (IsModule("QDMAIL") &&
      (procedure == kMailAtLogin || procedure == kMailAtEndOfLoop || procedure == kMailCheck)) {
    return;
  }
  OpenProcedureWindow(first, second, procedure);
}

#ifdef KORV_FEATURE_STANDIN
namespace korv::standin {
void Init(korv::ErrorClass* errors, korv::INIClass* settings) {
  standinErrors.store(errors);
  ModuleInit(errors, settings);
}
void Kill() {
  ModuleKill();
  standinErrors.store(nullptr);
}
void Entry(const char* first, const char* second, std::int16_t procedure) {
  ModuleEntry(first, second, procedure);
}
}  // namespace korv::standin
#endif
