// The frame's timer duties: the e-mail schedule read from the user's
// preference on every tick, the business date, the activity alarm, the first
// tick's start-up work, the timer stop, and the two events the modules post to
// the frame. Time is the fake clock's; the frame runs on a thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "dispatcher/dispatcher.h"
#include "frame/frame_timer.h"
#include "frame/main_menu_window.h"
#include "menu/menu_test_support.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/gv.h"
#include "modules/qdsub1/toolbar_registry.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "support/packed_field.h"
#include "support/settled.h"
#include "support/wait.h"
#include "toolbar/toolbar_events.h"

using korv::testing::Field;

namespace frame {
namespace {

using korv::test::WaitUntil;

TEST(FrameTimerRules, TheEmailIntervalFollowsTheCodeAndTheNumber) {
  EXPECT_EQ(EmailUnit('S'), 100);
  EXPECT_EQ(EmailUnit('M'), 6000);
  EXPECT_EQ(EmailUnit('H'), 360000);
  for (char other : {'N', 'm', 's', ' ', 'X'}) EXPECT_FALSE(EmailUnit(other)) << other;

  EXPECT_EQ(EmailInterval(100, 30), 3000);
  EXPECT_EQ(EmailInterval(100, -5), 0) << "a negative interval counts as none";
  EXPECT_EQ(EmailInterval(360000, 6000), 0) << "2,160,000,000 is negative in 32 bits";
  EXPECT_EQ(EmailInterval(6000, 100000), 600000000);
}

TEST(FrameTimerRules, TimeSinceTheLastCheckIsMeasuredAcrossMidnight) {
  EXPECT_EQ(ElapsedSince(1000, 4000), 3000);
  EXPECT_EQ(ElapsedSince(korv::kCentisecondsPerDay - 1000, 2100), 3100);
  EXPECT_EQ(ElapsedSince(5000, 5000), 0);
}

TEST(FrameTimerRules, ToolbarsOnOneHorizontalEdgeStartLeftToRight) {
  const auto group = [](std::int16_t docked, std::int32_t x) {
    qdsub1::TOOLBARGROUP g{};
    g.DOCKED = docked;
    g.XPOS = x;
    return g;
  };
  const struct {
    qdsub1::TOOLBARGROUP one, two;
    bool externalFirst;
  } cases[] = {
      {group(2, 100), group(2, 20), true},     // both at the top, the user toolbar further right
      {group(8, 100), group(8, 20), true},     // both at the bottom
      {group(2, 100), group(8, 20), false},    // different edges
      {group(16, 100), group(16, 20), false},  // floating
      {group(1, 100), group(1, 20), false},    // the left edge is not horizontal
      {group(2, 20), group(2, 20), false},     // equal positions
      {group(2, 20), group(2, 100), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExternalToolbarFirst(c.one, c.two), c.externalFirst)
        << c.one.DOCKED << "," << c.one.XPOS << " / " << c.two.DOCKED << "," << c.two.XPOS;
  }
}

struct Call {
  std::string module;
  std::string first;
  std::int16_t procedure;
};

std::mutex gCallsMutex;
std::vector<Call> gCalls;

template <const char* Name>
void Entry(const char* first, const char*, std::int16_t procedure) {
  std::lock_guard lock(gCallsMutex);
  gCalls.push_back({Name, first, procedure});
}
void NoInit(korv::ErrorClass*, korv::INIClass*) {}
void NoKill() {}

constexpr char kQdmail[] = "QDMAIL";
constexpr char kQdtx3[] = "QDTX3";

std::vector<Call> CallsOf(const std::string& module, std::int16_t procedure) {
  std::lock_guard lock(gCallsMutex);
  std::vector<Call> found;
  for (const Call& call : gCalls) {
    if (call.module == module && call.procedure == procedure) found.push_back(call);
  }
  return found;
}

// The frame's manager with the menus left out of its open step; the timer and
// the last e-mail check start as the open step starts them.
class TimedFrame final : public MainMenuWindow {
 public:
  using MainMenuWindow::MainMenuWindow;
  void Open() override {
    GetWindow()->SetTimer(kFrameTimer);
    WindowManager::Open();
    if (opened) *opened = true;
  }
  // Counts the ticks the frame has handled, once their handling is over.
  std::int32_t TakeEvent() override {
    const std::int32_t level = MainMenuWindow::TakeEvent();
    if (CurrentEvent().code == korv::EVENT_TIMER && ticks) ++*ticks;
    return level;
  }
  std::atomic<bool>* opened = nullptr;
  std::atomic<int>* ticks = nullptr;
};

class FrameTimer : public menu::test::MenuInstallationTest {
 protected:
  static void SetUpTestSuite() {
    modules_ = new korv::ModuleLoader("/nonexistent");
    modules_->RegisterLinked("QDMAIL", &Entry<kQdmail>, &NoInit, &NoKill);
    modules_->RegisterLinked("QDTX3", &Entry<kQdtx3>, &NoInit, &NoKill);
  }
  void SetUp() override {
    MenuInstallationTest::SetUp();
    korv::Registry::SetRootForTesting(folder_.filePath("registry").toStdString());
    app::SetDispatchTable(modules_);
    korv::SetResourceFolder(std::string(KORV_SOURCE_DIR) + "/resources");
    korv::SetClock(clock_);
    userIni_ = folder_.filePath("user.ini").toStdString();
    GV::USERINI = userIni_;
    GVACT::ENABLEALARM = 0;
    GV::ACTIVITYCHECKTHREAD = 0;
    group_.PROC_TYPE = 1;  // a send-mail start unless a test wants the toolbars
    std::lock_guard lock(gCallsMutex);
    gCalls.clear();
  }
  void TearDown() override {
    if (thread_ != 0) {
      korv::PostEvent(korv::Event{korv::EVENT_CLOSEWINDOW, windowId_, 0}, thread_);
      EXPECT_TRUE(korv::WaitForThreadEnd(thread_, korv::test::kDeadline));
    }
    for (auto* toolbar : {&GV::THREAD_TOOLBAR1, &GV::THREAD_TOOLBAR2}) {
      if (const korv::ThreadNumber number = toolbar->load()) {
        korv::Post(korv::EVENT_CLOSEWINDOW, number);
        korv::WaitForThreadEnd(number, korv::test::kDeadline);
      }
      toolbar->store(0);
    }
    korv::SetClock(nullptr);
    app::SetDispatchTable(nullptr);
    GV::USERINI.clear();
    GVACT::ENABLEALARM = 0;
    korv::SetBusyCursor(false);
    MenuInstallationTest::TearDown();
  }

  void Preference(const char* code, const char* time = nullptr) {
    korv::Registry::Put(kUserPreferenceKey, kEmailCodeValue, code);
    if (time) korv::Registry::Put(kUserPreferenceKey, kEmailTimeValue, time);
  }

  // Opens the frame on a thread of its own and waits until its loop runs.
  void StartFrame() {
    std::atomic<korv::WindowId> id{0};
    thread_ = korv::StartThread(
        [this, &id] {
          korv::Window window(korv::WindowKind::Frame);
          window.SetSize(309, 191);
          window.SetStatusZones({-1, 90, 52});
          TimedFrame manager(window, state_, group_, toolbar_);
          manager.opened = &opened_;
          manager.ticks = &ticks_;
          if (manager.Init() != korv::LEVEL_BENIGN) return;
          state_.LastEmailCheck = korv::ClockTime();
          windowId_ = window.Id();
          id = window.Id();
          manager.Ask();
          timerAtEnd_ = window.Timer();
          manager.Kill();
          qddf::CloseThreadFiles();
        },
        1024 * 1024);
    ASSERT_TRUE(WaitUntil([&] { return id.load() != 0; }));
    // Ask sets the timer before the loop; the open step sets it once more, so
    // the clock may only move once the open step has run.
    ASSERT_TRUE(WaitUntil([&] { return opened_.load(); }));
  }

  std::int32_t Timer() const {
    std::int32_t timer = -1;
    korv::Window::WithWindow(windowId_, [&](korv::Window& window) { timer = window.Timer(); });
    return timer;
  }
  std::string Caption() const {
    std::string caption;
    korv::Window::WithWindow(windowId_, [&](korv::Window& window) { caption = window.Caption(); });
    return caption;
  }

  // Moves the clock on and waits until the frame's loop has seen it: has
  // handled the tick that came due, if one did, and waits again.
  void Pass(std::int64_t hundredths) {
    clock_->Advance(hundredths);
    ASSERT_TRUE(korv::test::WaitUntilSettled(thread_)) << "the frame's loop did not come back to waiting";
  }
  int Ticks() const { return ticks_.load(); }
  std::size_t MailChecks() const { return CallsOf("QDMAIL", kMailCheckProcedure).size(); }
  std::size_t AlarmStarts() const { return CallsOf("QDTX3", kAlarmThreadProcedure).size(); }

  static korv::ModuleLoader* modules_;
  std::shared_ptr<korv::FakeClock> clock_ = std::make_shared<korv::FakeClock>(korv::MakeDate(2024, 1, 10), 0);
  qdsub1::COMMANDLINEGROUP group_{};
  FrameState state_;
  korv::ToolbarClass toolbar_;
  std::string userIni_;
  korv::ThreadNumber thread_ = 0;
  std::atomic<korv::WindowId> windowId_{0};
  std::atomic<std::int32_t> timerAtEnd_{-1};
  std::atomic<bool> opened_{false};
  std::atomic<int> ticks_{0};
};

korv::ModuleLoader* FrameTimer::modules_ = nullptr;

TEST_F(FrameTimer, SecondsCodeChecksOnceMoreThanTheIntervalHasPassed) {
  Preference("S", "30");
  StartFrame();
  Pass(3000);  // exactly 30 seconds since the frame opened: not more
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(MailChecks(), 0u);
  Pass(100);
  EXPECT_EQ(Ticks(), 2);
  EXPECT_EQ(MailChecks(), 1u);
  Pass(3000);  // 30 seconds since that check returned
  EXPECT_EQ(Ticks(), 3);
  EXPECT_EQ(MailChecks(), 1u);
  Pass(100);
  EXPECT_EQ(Ticks(), 4);
  EXPECT_EQ(MailChecks(), 2u);
}

TEST_F(FrameTimer, AnyWordStartingWithCapitalMCountsAsMinutesButLowerCaseDoesNot) {
  Preference("Minutes", "1");
  StartFrame();
  Pass(6000);
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(MailChecks(), 0u);
  Pass(100);
  EXPECT_EQ(MailChecks(), 1u);

  // Read again on every tick: lower-case m is no code, and the timer keeps running.
  Preference("m", "1");
  Pass(7000);
  Pass(7000);
  EXPECT_EQ(Ticks(), 4);
  EXPECT_EQ(MailChecks(), 1u);
  EXPECT_EQ(Timer(), kFrameTimer);
}

TEST_F(FrameTimer, AnIntervalAcrossMidnightIsMeasuredOverIt) {
  clock_->Set(korv::MakeDate(2024, 1, 10), korv::kCentisecondsPerDay - 1000);  // 23:59:50
  Preference("S", "30");
  StartFrame();
  Pass(3100);  // 31 seconds later, 00:00:21 of the next day
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(MailChecks(), 1u);
}

TEST_F(FrameTimer, CodeNWithAlarmsOffStopsTheTimerAfterTheFirstTicksWork) {
  Preference("N");
  GV::CSYSTEM.SysCompanyName = "Demo Trading Ltd";
  StartFrame();
  Pass(100);
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(Timer(), 0);
  EXPECT_EQ(Caption(), "KORVALIN PRO - Demo Trading Ltd") << "the first tick still finished the start-up";
  EXPECT_FALSE(korv::BusyCursor());
  Pass(100);
  EXPECT_EQ(Ticks(), 1) << "the timer stays stopped";
  EXPECT_EQ(MailChecks(), 0u);

  korv::Post(toolbar::EVT_RESUME_FRAME_TIMER, thread_);
  ASSERT_TRUE(WaitUntil([&] { return Timer() == kFrameTimer; }));
  GV::CSYSTEM.SysCompanyName.clear();
}

TEST_F(FrameTimer, TheAlarmThreadStartsOnTheFirstTickWhenAlarmsAreAlreadyOn) {
  group_.PROC_TYPE = 0;
  GVACT::ENABLEALARM = 1;
  std::ofstream(userIni_) << "[Activity]\nAlarm=1\n";  // and the settings keep them on
  StartFrame();
  Pass(100);
  ASSERT_EQ(AlarmStarts(), 1u);
  EXPECT_EQ(CallsOf("QDTX3", kAlarmThreadProcedure)[0].first, "1");
  // The stand-in here starts no thread, so GV::ACTIVITYCHECKTHREAD stays 0 and
  // the frame asks again on the next tick, as it must while none runs.
  Pass(100);
  EXPECT_EQ(Ticks(), 2);
  EXPECT_EQ(AlarmStarts(), 2u);
}

TEST_F(FrameTimer, AlarmsSwitchedOnByTheFirstTicksSettingsStartOnTheSecondTick) {
  group_.PROC_TYPE = 0;
  std::ofstream(userIni_) << "[Activity]\nAlarm=1\n";
  StartFrame();
  Pass(100);
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(GVACT::ENABLEALARM.load(), 1) << "the first tick loads the settings";
  EXPECT_EQ(AlarmStarts(), 0u) << "the alarm step came before the settings";
  Pass(100);
  EXPECT_EQ(Ticks(), 2);
  EXPECT_EQ(AlarmStarts(), 1u);
}

TEST_F(FrameTimer, ASendMailStartStartsNoToolbarAndNoAlarm) {
  GVACT::ENABLEALARM = 1;
  StartFrame();
  Pass(100);
  Pass(100);
  EXPECT_EQ(Ticks(), 2);
  EXPECT_EQ(AlarmStarts(), 0u);
  EXPECT_EQ(GV::THREAD_TOOLBAR1.load(), 0);
  EXPECT_EQ(GV::THREAD_TOOLBAR2.load(), 0);
}

TEST_F(FrameTimer, TheRestartEventStartsANewExternalToolbar) {
  StartFrame();
  GV::THREAD_TOOLBAR2 = 0;
  korv::Post(toolbar::EVT_RESTART_EXT_TOOLBAR, thread_);
  EXPECT_TRUE(WaitUntil([] { return GV::THREAD_TOOLBAR2.load() != 0; }));
}

}  // namespace
}  // namespace frame

namespace frame {
namespace {

TEST_F(FrameTimer, ClosingTheFrameClosesItsToolbarsWhichSaveWhereTheyStood) {
  group_.PROC_TYPE = 0;
  std::ofstream(userIni_) << "[UserPreference]\nShowExtProgToolbar=1\n";
  StartFrame();
  Pass(100);  // the first tick starts both toolbars
  ASSERT_NE(GV::THREAD_TOOLBAR1.load(), 0);
  ASSERT_NE(GV::THREAD_TOOLBAR2.load(), 0);
  const korv::ThreadNumber one = GV::THREAD_TOOLBAR1, two = GV::THREAD_TOOLBAR2;
  ASSERT_TRUE(WaitUntil([&] { return korv::IsThreadRunning(one) && korv::IsThreadRunning(two); }));

  korv::PostEvent(korv::Event{korv::EVENT_CLOSEWINDOW, windowId_, 0}, thread_);
  ASSERT_TRUE(korv::WaitForThreadEnd(thread_, korv::test::kDeadline));
  thread_ = 0;
  EXPECT_FALSE(korv::IsThreadRunning(one));
  EXPECT_FALSE(korv::IsThreadRunning(two));
  EXPECT_EQ(GV::THREAD_TOOLBAR1.load(), 0);
  EXPECT_EQ(GV::THREAD_TOOLBAR2.load(), 0);
  // Each toolbar's close saved its dock state for this user.
  for (int toolbar : {1, 2}) {
    qdsub1::TOOLBARGROUP saved{};
    saved.DOCKED = -1;
    qdsub1::SF_GETTOOLBARREG(qdsub1::kToolbarRegLoad, toolbar, saved);
    EXPECT_EQ(Field(saved.DOCKED), 2) << "toolbar " << toolbar << " docked at the top, as it opened";
  }
}

}  // namespace
}  // namespace frame
