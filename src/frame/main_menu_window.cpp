#include "frame/main_menu_window.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "dispatcher/dispatcher.h"
#include "frame/frame_log.h"
#include "frame/status_date.h"
#include "menu/menu_manager.h"
#include "modules/qddf/gv.h"
#include "modules/qdsub1/toolbar_registry.h"
#include "platform/classes/error_class.h"
#include "platform/core/text.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "toolbar/window_error_manager.h"

namespace frame {
namespace {

// What a chosen menu item runs.
struct Procedure {
  korv::FixedText<20> module;
  std::int32_t number = 0;
};

}  // namespace

std::string StartupCaption(std::string_view companyName) {
  return std::string(kCaptionPrefix) + std::string(korv::ClipRight(companyName)) + kInitializingSuffix;
}

std::int32_t MainMenuWindow::Init() {
  korv::ErrorClass* errors = toolbar::WindowErrorManager();
  if (errors) errors->SetProcedureName(kProcedureName);
  REQUEST = GLOBALREQUEST.load();
  if (const std::int32_t level = WindowManager::Init(); level != korv::LEVEL_BENIGN) return level;
  FIRSTFIELD = 1;
  ERRORS = errors;
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = 0;
  AddItem(toolbar_);
  AddItem(finder_);
  WindowManager::Open(frame_, nullptr);

  frame_.SetCaption(StartupCaption(GV::CSYSTEM.SysCompanyName.str()));
  frame_.SetStatusText(kUserZone, GV::CSYSTEM.SysUserId.str());
  frame_.SetStatusText(kProgressZone, kInitializingText);
  GV::THREAD_MAINFRAME = korv::CurrentThreadNumber();
  frame_.SetProperty(PROP_FRAME_STYLE, std::int64_t{1});
  SetAlerts();
  frame_.SetProperty(PROP_TABBAR, std::int64_t{0});
  if (GV::TABBARVISIBLE.load() == kTabBarWanted) {
    frame_.SetProperty(PROP_TABBAR_SETTING_1, std::int64_t{0});
    frame_.SetProperty(PROP_TABBAR_SETTING_2, std::int64_t{2});
    frame_.SetProperty(PROP_TABBAR, std::int64_t{1});
  }
  return korv::LEVEL_BENIGN;
}

void MainMenuWindow::Open() {
  menu::MenuManager.OpenFiles();
  menu::MenuManager.SYSTEMSELECTED[0] = kFrameSystemPosition;
  menu::MenuManager.BuildMenus(frame_, kMenuType, static_cast<std::int32_t>(menu::kSystemSelectedEntries),
                               menu::MenuManager.SYSTEMSELECTED);
  // All three are in MenuManager before either toolbar thread starts.
  const korv::FixedText<15> user = GV::CSYSTEM.SysUserId.get();
  menu::MenuManager.LoadUserToolbar(user, "KV2");
  menu::MenuManager.LoadExtProgToolbar(user, "KV4");
  menu::MenuManager.LoadUserShortcuts(user, "KV3");
  finder_.MenusBuilt(frame_);
  app::CallModule("QDTX", "", "", kFrameOpenedProcedure);
  state_.LastEmailCheck = korv::ClockTime();
  frame_.SetTimer(kFrameTimer);
  // Until the first tick has finished the start-up.
  korv::SetBusyCursor(true);
  korv::SetApplicationProperty(PROP_APP_FONT_NAME, std::string(kApplicationFont));
  korv::SetApplicationProperty(PROP_APP_STARTING, kStartingUp);
  qdsub1::SF_GETTOOLBARREG(qdsub1::kToolbarRegLoad, 1, state_.Toolbar1Dock);
  qdsub1::SF_GETTOOLBARREG(qdsub1::kToolbarRegLoad, 2, state_.Toolbar2Dock);
  WindowManager::Open();
}

void MainMenuWindow::Ask() {
  const std::int32_t period = frame_.Timer();
  if (period < kShortestTimer || period > kLongestTimer) frame_.SetTimer(kFrameTimer);
  frame_.SetStatusText(kDateZone, StatusDateText(korv::Today(), state_.DayNames));
  WindowManager::Ask();
}

std::int32_t MainMenuWindow::TakeFieldEvent() {
  const korv::ControlNumber control = Field();
  if (EventCode() == korv::EVENT_ACCEPTED && frame_.TypeOf(control) == korv::ControlType::Item) {
    // The procedure is looked up under ITEMQ's lock and run after it, so a
    // module that reads the menu itself does not wait for the frame.
    const std::optional<Procedure> chosen =
        menu::MenuManager.ITEMQ.Read([control](const menu::ItemQueue& items) -> std::optional<Procedure> {
          // The control number is near the front of a row: only that far is decoded.
          const korv::KeyWithin controlOf{offsetof(menu::ItemRow, ITEMFEQ) + sizeof(std::int32_t),
                                          [](const menu::ItemRow& row) { return row.ITEMFEQ; }};
          const std::size_t at = items.Find(controlOf, control);
          if (at == korv::kNoPosition) return std::nullopt;
          const menu::ItemRow& row = items.Get(at);
          return Procedure{row.DLLNAME, row.DLLPROCNO};
        });
    if (chosen) app::RunModuleProc(chosen->module.view(), chosen->number);
  }
  return WindowManager::TakeFieldEvent();
}

// The toolbars belong to the frame the user sees them docked in: when it
// closes they close too, each saving where it stood, before the next log-in
// opens a frame with toolbars of its own.
static void CloseToolbars() {
  constexpr auto kToolbarClose = std::chrono::seconds(5);
  for (std::atomic<std::int32_t>* published : {&GV::THREAD_TOOLBAR1, &GV::THREAD_TOOLBAR2}) {
    const korv::ThreadNumber toolbar = published->load();
    if (toolbar == 0 || toolbar == korv::CurrentThreadNumber()) continue;
    if (korv::Post(korv::EVENT_CLOSEWINDOW, toolbar) && !korv::WaitForThreadEnd(toolbar, kToolbarClose)) {
      // Its save of where it stood may be cut off by the end of the program.
      qCWarning(lcFrame, "korvapp: a toolbar did not close in time; where it stood may not be saved");
    }
    // A toolbar that never opened (switched off) leaves its number behind.
    korv::ThreadNumber expected = toolbar;
    published->compare_exchange_strong(expected, 0);
  }
}

std::int32_t MainMenuWindow::Kill() {
  CloseToolbars();
  const std::int32_t level = WindowManager::Kill();
  GV::THREAD_MAINFRAME = 0;
  if (level == korv::LEVEL_BENIGN) {
    if (korv::ErrorClass* errors = toolbar::WindowErrorManager()) errors->SetProcedureName();
  }
  return level;
}

}  // namespace frame
