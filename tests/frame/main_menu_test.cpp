// The main frame: its start-up look, the tab bar, the timer check and the
// date before the accept loop, menu selections reaching their module, and a
// whole run of the frame on a thread of its own, opened from its definition,
// loading the menus and the user's toolbars and handing its thread back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dispatcher/dispatcher.h"
#include "frame/main_menu.h"
#include "frame/main_menu_window.h"
#include "menu/menu_test_support.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/gv.h"
#include "platform/classes/error_class.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/runtime.h"
#include "support/packed_field.h"
#include "support/wait.h"
#include "toolbar/window_error_manager.h"

using korv::testing::Field;

namespace frame {
namespace {

using korv::test::WaitUntil;

// These tests drive the frame's manager and record what it asks of two linked modules, QDTX and
// QDR1, whose entry points append to a shared, locked list. Most of them work on the test's own
// thread: a window and manager are made, Init is called, events and a close are queued, and Ask
// then works through them until Kill ends the manager. The last test starts MainMenu on a second
// thread instead and follows it by waiting on published values, the recorded calls and the view's
// batches. Much of the state, such as GV, the menu manager and the application properties, is
// process-wide, so the fixture sets it up and puts it back around each test.
struct Call {
  std::string module;
  std::int16_t procedure;
  korv::ThreadNumber thread;
};

// Needed because the last test's frame thread appends calls while the test thread is polling the
// list.
std::mutex gCallsMutex;
std::vector<Call> gCalls;

// An entry point is a plain function with no place for context, so the module name is a template
// argument and each name yields a function of its own. The recorded name is therefore the
// registered one, whatever spelling the menu row used.
template <const char* Name>
void Entry(const char*, const char*, std::int16_t procedure) {
  std::lock_guard lock(gCallsMutex);
  gCalls.push_back({Name, procedure, korv::CurrentThreadNumber()});
}
void NoInit(korv::ErrorClass*, korv::INIClass*) {}
void NoKill() {}

// A string literal cannot be a template argument, but an array with static storage can, hence
// these named constants.
constexpr char kQdtx[] = "QDTX";
constexpr char kQdr1[] = "QDR1";

// Returns a copy made under the lock, so the caller can go through it while another thread is
// still adding calls.
std::vector<Call> Calls() {
  std::lock_guard lock(gCallsMutex);
  return gCalls;
}

// Gives -1 both for a property that is absent and for one that holds something other than an
// integer, so a test can expect -1 to mean that no number was set.
std::int64_t Number(const std::optional<korv::PropertyValue>& value) {
  return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value) : -1;
}

class Frame : public menu::test::MenuInstallationTest {
 protected:
  // The loader is made once for the whole suite, and each SetUp puts the same one back as the
  // dispatch table.
  static void SetUpTestSuite() {
    modules_ = new korv::ModuleLoader("/nonexistent");
    modules_->RegisterLinked("QDTX", &Entry<kQdtx>, &NoInit, &NoKill);
    modules_->RegisterLinked("QDR1", &Entry<kQdr1>, &NoInit, &NoKill);
  }
  // The base fixture goes first. The call list is emptied here because it outlives a single test,
  // and the tests compare its exact size.
  void SetUp() override {
    MenuInstallationTest::SetUp();
    app::SetDispatchTable(modules_);
    toolbar::SetWindowErrorManager(&errors_);
    korv::SetResourceFolder(std::string(KORV_SOURCE_DIR) + "/resources");
    korv::SetClock(clock_);
    std::lock_guard lock(gCallsMutex);
    gCalls.clear();
  }
  // The clock and the error manager belong to this fixture object, which ends with its test, so
  // the global pointers to them are withdrawn first. The base is taken down last, in the reverse
  // of SetUp.
  void TearDown() override {
    korv::SetClock(nullptr);
    toolbar::SetWindowErrorManager(nullptr);
    app::SetDispatchTable(nullptr);
    GV::TABBARVISIBLE = 0;
    GV::CSYSTEM.SysCompanyName.clear();
    korv::SetBusyCursor(false);
    MenuInstallationTest::TearDown();
  }

  static korv::ModuleLoader* modules_;
  korv::ErrorClass errors_;
  // The fixture keeps its own share of the clock so that a test can move the date with Set after
  // the clock has been installed.
  std::shared_ptr<korv::FakeClock> clock_ = std::make_shared<korv::FakeClock>(korv::MakeDate(2024, 1, 10), 0);
  qdsub1::COMMANDLINEGROUP group_{};
  FrameState state_;
  korv::ToolbarClass toolbar_;
};

korv::ModuleLoader* Frame::modules_ = nullptr;

// The frame's manager with the menu loading of its open step left out, so a
// test can give it the menu it needs; every other step is the frame's own.
class FrameWithoutMenus final : public MainMenuWindow {
 public:
  using MainMenuWindow::MainMenuWindow;
  void Open() override {
    // Read before anything else in the open step, so it holds the period that Ask left when it
    // entered its loop.
    timerAtOpen = GetWindow()->Timer();
    WindowManager::Open();
  }
  // Stays -1 if the open step never runs, which matches no period the timer test expects.
  std::int32_t timerAtOpen = -1;
};

TEST(FrameCaption, TheCompanyNameStandsBetweenPrefixAndWaitNotice) {
  // With no name, the blank after the dash and the blank before the bracket meet, which gives two.
  // The second case shows that the padding at the end of a name is dropped.
  EXPECT_EQ(StartupCaption(""), "KORVALIN PRO -  [Wait, initializing...]");
  EXPECT_EQ(StartupCaption("Demo Trading Ltd      "),
            "KORVALIN PRO - Demo Trading Ltd [Wait, initializing...]");
}

TEST_F(Frame, InitShowsTheStartUpLookAndPublishesTheFrameThread) {
  GV::CSYSTEM.SysUserId = "anna";
  korv::Window window(korv::WindowKind::Frame);
  window.SetStatusZones({-1, 90, 52});
  FrameWithoutMenus manager(window, state_, group_, toolbar_);
  ASSERT_EQ(manager.Init(), korv::LEVEL_BENIGN);

  EXPECT_EQ(window.Caption(), "KORVALIN PRO -  [Wait, initializing...]");
  EXPECT_EQ(window.StatusText(1), "*** System initializing, please wait........");
  EXPECT_EQ(window.StatusText(3), "anna");
  EXPECT_EQ(window.PropertyNumber(PROP_FRAME_STYLE), 1);
  EXPECT_TRUE(window.IsOpen());
  EXPECT_EQ(GV::THREAD_MAINFRAME.load(), korv::CurrentThreadNumber());
  EXPECT_EQ(errors_.ProcedureName(), "MainMenu");
  EXPECT_EQ(manager.FIRSTFIELD, 1);
  EXPECT_EQ(manager.ERRORS, &errors_);

  EXPECT_EQ(manager.Kill(), korv::LEVEL_BENIGN);
  EXPECT_EQ(GV::THREAD_MAINFRAME.load(), 0);
  EXPECT_EQ(errors_.ProcedureName(), "");

  // A Kill the platform refuses still takes the thread back but leaves the name.
  errors_.SetProcedureName("MainMenu");
  // Any number other than 0 would do: it makes the clearing visible. The manager was already
  // killed above, so this second Kill is the one refused.
  GV::THREAD_MAINFRAME = 9;
  EXPECT_NE(manager.Kill(), korv::LEVEL_BENIGN);
  EXPECT_EQ(GV::THREAD_MAINFRAME.load(), 0);
  EXPECT_EQ(errors_.ProcedureName(), "MainMenu");
}

TEST_F(Frame, TheTabBarShowsOnlyForAUserWhoAsksForItWithOne) {
  const struct {
    std::int16_t wanted;
    bool shown;
  } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const auto& c : cases) {
    GV::TABBARVISIBLE = c.wanted;
    korv::Window window(korv::WindowKind::Frame);
    FrameWithoutMenus manager(window, state_, group_, toolbar_);
    ASSERT_EQ(manager.Init(), korv::LEVEL_BENIGN);
    EXPECT_EQ(window.TabBarVisible(), c.shown) << c.wanted;
    EXPECT_EQ(Number(window.Property(PROP_TABBAR)), c.shown ? 1 : 0) << c.wanted;
    // When the bar is hidden, PROP_TABBAR is still written as 0, but the two settings hold no
    // number and Number reports -1.
    EXPECT_EQ(Number(window.Property(PROP_TABBAR_SETTING_1)), c.shown ? 0 : -1) << c.wanted;
    EXPECT_EQ(Number(window.Property(PROP_TABBAR_SETTING_2)), c.shown ? 2 : -1) << c.wanted;
    manager.Kill();
  }
}

TEST_F(Frame, AskRestartsAStoppedOrSlowTimerAndShowsTheDate) {
  const struct {
    std::int32_t period;
    std::int32_t atOpen;
  } timers[] = {{0, 100}, {1, 1}, {100, 100}, {101, 100}};
  for (const auto& t : timers) {
    korv::Window window(korv::WindowKind::Frame);
    window.SetStatusZones({-1, 90, 52});
    FrameWithoutMenus manager(window, state_, group_, toolbar_);
    ASSERT_EQ(manager.Init(), korv::LEVEL_BENIGN);
    window.SetTimer(t.period);
    // Queued before Ask, since the accept loop would otherwise have nothing to end it. The open
    // step still runs before the close is acted on.
    window.PostClose();
    manager.Ask();
    EXPECT_EQ(manager.timerAtOpen, t.atOpen) << t.period;
    manager.Kill();
  }

  const struct {
    korv::Date today;
    const char* shown;
  } days[] = {
      {korv::MakeDate(2024, 1, 7), "Sunday, 7 Jan 2024"},
      {korv::MakeDate(2024, 1, 10), "Wednesday, 10 Jan 2024"},
      {korv::MakeDate(2023, 12, 30), "Saturday, 30 Dec 2023"},
  };
  // Sunday and Saturday are the two ends of the week, where a weekday table that is off by one
  // would show. The 7th also fixes that the day has no leading zero.
  for (const auto& d : days) {
    clock_->Set(d.today, 0);
    korv::Window window(korv::WindowKind::Frame);
    window.SetStatusZones({-1, 90, 52});
    FrameWithoutMenus manager(window, state_, group_, toolbar_);
    ASSERT_EQ(manager.Init(), korv::LEVEL_BENIGN);
    window.PostClose();
    manager.Ask();
    EXPECT_EQ(window.StatusText(2), d.shown);
    manager.Kill();
  }
}

TEST_F(Frame, AChosenMenuItemRunsTheFirstItemRowOfItsControl) {
  korv::Window window(korv::WindowKind::Frame);
  FrameWithoutMenus manager(window, state_, group_, toolbar_);
  ASSERT_EQ(manager.Init(), korv::LEVEL_BENIGN);
  const korv::ControlNumber file = window.CreateControl(korv::ControlType::Menu);
  const korv::ControlNumber open = window.CreateControl(korv::ControlType::Item, 0, file);
  const korv::ControlNumber unlisted = window.CreateControl(korv::ControlType::Item, 0, file);
  const korv::ControlNumber button = window.CreateControl(korv::ControlType::Button);

  // Fills just the three fields a selection depends on here and leaves the others at their
  // defaults.
  const auto row = [](korv::ControlNumber control, const char* module, std::int32_t procedure) {
    menu::ItemRow item;
    item.ITEMFEQ = control;
    item.DLLNAME = module;
    item.DLLPROCNO = procedure;
    return item;
  };
  menu::ItemQueue items;
  // The menu and the button get rows too, so their silence must come from the control's type and
  // not from a missing row. The item has two rows, and procedure 70 must win over 71 because it
  // was added first.
  items.Add(row(file, "qdr1", 1));
  items.Add(row(button, "qdr1", 2));
  items.Add(row(open, "qdr1", 70));
  items.Add(row(open, "qdtx", 71));
  menu::MenuManager.ITEMQ.Replace(std::move(items));

  // All four selections go into this thread's queue ahead of the close, so Ask meets them before
  // it ends.
  for (korv::ControlNumber control : {open, unlisted, button, file}) {
    korv::PostEvent(korv::Event{korv::EVENT_ACCEPTED, window.Id(), control}, korv::CurrentThreadNumber());
  }
  window.PostClose();
  manager.Ask();
  manager.Kill();

  const std::vector<Call> calls = Calls();
  ASSERT_EQ(calls.size(), 1u) << "a button, a menu and an item without a row run nothing";
  // The row says "qdr1" and the module was registered as "QDR1", so the lookup does not depend on
  // case.
  EXPECT_EQ(calls[0].module, "QDR1");
  EXPECT_EQ(calls[0].procedure, 70);
  EXPECT_EQ(calls[0].thread, korv::CurrentThreadNumber());
}

TEST_F(Frame, RunsOnItsThreadFromItsDefinitionWithTheUsersMenusAndToolbars) {
  Define({
      {.progid = "001000", .parent = "1", .name = "&File", .menutype = menu::kMenuTypeMenu},
      {.progid = "001100",
       .parent = "001000",
       .name = "&Customers",
       .itempos = 1,
       .toolbar = "1",
       .defsetup = "1",
       .dllname = "qdr1",
       .dllprocno = 70},
  });
  Execute(
      "INSERT INTO sysdef (type, code, \"desc\", seq, name, text) "
      "VALUES ('KV4', 'E1', 'anna', 1, 'Web', 'https://example.org')");
  GV::CSYSTEM.SysCompanyName = "Demo Trading Ltd";
  // Set beforehand so that the response checked at the end has to come from this run.
  GLOBALRESPONSE = -1;

  // As a frame that finished its start-up leaves it.
  korv::SetApplicationProperty(PROP_APP_STARTING, std::int64_t{0});
  std::atomic<korv::ThreadNumber> publishedDuringRun{0};
  const korv::ThreadNumber frameThread = korv::StartThread(
      [&] {
        // MainMenu returns once the frame has closed. The files are then closed on this same
        // thread, before it ends.
        MainMenu(group_);
        qddf::CloseThreadFiles();
      },
      0);
  ASSERT_NE(frameThread, 0);
  ASSERT_TRUE(WaitUntil([&] { return GV::THREAD_MAINFRAME.load() == frameThread; }));
  // The open step has run once the QDTX call of the opened frame is there.
  ASSERT_TRUE(WaitUntil([] { return !Calls().empty(); }));
  // Taken while the frame is running, because the number is back at 0 by the time of the final
  // checks.
  publishedDuringRun = GV::THREAD_MAINFRAME.load();

  korv::WindowId frameId = 0;
  // The window was made on the other thread, so its id is looked up in what the view recorded,
  // matched by kind and by thread.
  for (const korv::WindowChanges& batch : view_->Batches()) {
    if (batch.state.kind == korv::WindowKind::Frame && batch.state.thread == frameThread)
      frameId = batch.state.id;
  }
  ASSERT_NE(frameId, 0);
  // The open step, which the frame runs on its first event, marks the
  // start-up last of what is read here. The clock stands still, so the
  // first tick, which would end the start-up, never comes.
  ASSERT_TRUE(WaitUntil([] { return Number(korv::ApplicationProperty(PROP_APP_STARTING)) == 255; }));
  korv::WindowState state;
  std::int64_t timer = 0;
  // State and timer are copied inside the callback, so the checks below work on copies and not on
  // a window that the frame's thread is still using.
  ASSERT_TRUE(korv::Window::WithWindow(frameId, [&](korv::Window& window) {
    state = window.State();
    timer = window.Timer();
  }));
  EXPECT_EQ(state.caption, "KORVALIN PRO - Demo Trading Ltd [Wait, initializing...]");
  EXPECT_EQ(state.icon, "~Korvalin.ico");  // one of the program's own pictures
  EXPECT_EQ(state.wallpaper, "~white1.bmp");
  EXPECT_EQ(state.rect.width, 309);
  EXPECT_EQ(state.rect.height, 191);
  ASSERT_EQ(state.statusZones.size(), 3u);
  EXPECT_EQ(state.statusZones[1].width, 90);
  EXPECT_EQ(state.statusZones[2].width, 52);
  // These zones count from 0, whereas StatusText counts from 1: this is the zone the date test
  // reads as number 2.
  EXPECT_EQ(state.statusZones[1].text, "Wednesday, 10 Jan 2024");
  EXPECT_EQ(timer, 100);
  EXPECT_TRUE(korv::BusyCursor());
  EXPECT_EQ(korv::ApplicationProperty(PROP_APP_FONT_NAME), korv::PropertyValue(std::string("Tahoma")));
  EXPECT_EQ(korv::ApplicationProperty(PROP_APP_STARTING), korv::PropertyValue(std::int64_t{255}));
  EXPECT_EQ(menu::MenuManager.SYSTEMSELECTED[0], 7);
  EXPECT_EQ(menu::MenuManager.USERTOOLBARQ.Records(), 1u) << "the default toolbar";
  EXPECT_EQ(menu::MenuManager.USEREXTPRGTBQ.Records(), 1u);

  // A copy, because the queue is shared with the running frame.
  const menu::ItemQueue items = menu::MenuManager.ITEMQ.Copy();
  const std::size_t customers = items.Find(&menu::ItemRow::ITEMNO, "001100");
  ASSERT_NE(customers, korv::kNoPosition);
  // A control number other than 0 shows that the frame made a control for this row. The event
  // below needs it to select the item.
  ASSERT_NE(Field(items.Get(customers).ITEMFEQ), 0);
  korv::PostEvent(korv::Event{korv::EVENT_ACCEPTED, frameId, items.Get(customers).ITEMFEQ}, frameThread);
  // The open step's QDTX call is the first, so a size of 2 means the selection has reached QDR1.
  // The close is posted only after that.
  ASSERT_TRUE(WaitUntil([] { return Calls().size() == 2; }));

  korv::Post(korv::EVENT_CLOSEWINDOW, frameThread);
  // The checks on the cleared thread number, the procedure name and the response hold only once
  // the thread has ended.
  ASSERT_TRUE(korv::WaitForThreadEnd(frameThread, std::chrono::seconds(10)));

  const std::vector<Call> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].module, "QDTX");
  EXPECT_EQ(calls[0].procedure, 43);
  EXPECT_EQ(calls[0].thread, frameThread);
  EXPECT_EQ(calls[1].module, "QDR1");
  EXPECT_EQ(calls[1].procedure, 70);
  EXPECT_EQ(calls[1].thread, frameThread);
  EXPECT_EQ(publishedDuringRun.load(), frameThread);
  EXPECT_EQ(GV::THREAD_MAINFRAME.load(), 0);
  EXPECT_EQ(errors_.ProcedureName(), "");
  EXPECT_EQ(GLOBALRESPONSE.load(), korv::RESPONSE_CANCELLED);
}

}  // namespace
}  // namespace frame
