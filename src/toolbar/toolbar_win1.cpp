/*
 * Runs the user toolbar on its own thread and turns a pressed button into a module call. A
 * constant table tells the shared ToolbarWindow which queue, loader and refresh event to use, so
 * only the button's action is written here. The row's PROGID leads to an ITEMQ row, whose module
 * name and number go to the dispatcher.
 */
#include "toolbar/toolbar_win1.h"

#include <optional>

#include "dispatcher/dispatcher.h"
#include "modules/qddf/gv.h"
#include "toolbar/toolbar_events.h"

namespace toolbar {
namespace {

const ToolbarKind kUserToolbarKind{
    .procedureName = kToolbarWin1Name,
    .toolbarNumber = kUserToolbar,
    .buttonStep = kUserButtonStep,
    .buttonOverlap = kUserButtonOverlap,
    .refreshEvent = EVT_REFRESH_USER_TOOLBAR,
    .queue = &menu::MenuManagerClass::USERTOOLBARQ,
    .load = &menu::MenuManagerClass::LoadUserToolbar,
    .typeCode = kUserToolbarType,
    .threadNumber = &GV::THREAD_TOOLBAR1,
};

// What a button runs.
struct Procedure {
  korv::FixedText<20> module;
  std::int32_t number = 0;
};

}  // namespace

ToolbarWin1Window::ToolbarWin1Window(korv::Window& window, ToolbarState& state, korv::ToolbarClass& toolbar)
    : ToolbarWindow(kUserToolbarKind, window, state, toolbar) {}

void ToolbarWin1Window::ButtonAccepted(const menu::ToolbarRow& row) {
  // Looked up under ITEMQ's lock and run after it, so a module that reads
  // the menu itself does not wait for the toolbar.
  const std::optional<Procedure> procedure =
      menu::MenuManager.ITEMQ.Read([&row](const menu::ItemQueue& items) -> std::optional<Procedure> {
        const std::size_t at = items.Find(&menu::ItemRow::ITEMNO, row.PROGID);
        // A PROGID with no row in ITEMQ yields no procedure, so the press does nothing.
        if (at == korv::kNoPosition) return std::nullopt;
        const menu::ItemRow& item = items.Get(at);
        // Copied by value, because the item reference must not be used once the lock is released.
        return Procedure{item.DLLNAME, item.DLLPROCNO};
      });
  if (procedure) app::RunModuleProc(procedure->module.view(), procedure->number);
}

void ToolbarWin1() {
  ToolbarState state;
  std::unique_ptr<korv::Window> window = OpenToolbarWindow(kToolbarWin1Definition);
  korv::ToolbarClass toolbar;
  ToolbarWin1Window manager(*window, state, toolbar);
  GLOBALRESPONSE = manager.Run();
}

}  // namespace toolbar
