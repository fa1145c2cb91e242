/*
 * Runs the external-program toolbar on its own thread, passing a pressed button's program text to
 * the shell. The shared ToolbarWindow does the common work from a constant table; this class adds
 * the user's on/off switch, the close event and the button's action.
 */
#include "toolbar/toolbar_win2.h"

#include <string>
#include <string_view>

#include "modules/qddf/gv.h"
#include "platform/core/text.h"
#include "platform/runtime/ini_file.h"
#include "toolbar/shell_library.h"
#include "toolbar/toolbar_events.h"

namespace toolbar {
namespace {

const ToolbarKind kExtProgToolbarKind{
    .procedureName = kToolbarWin2Name,
    .toolbarNumber = kExtProgToolbar,
    .buttonStep = kExtProgButtonStep,
    .buttonOverlap = kExtProgButtonOverlap,
    .refreshEvent = EVT_REFRESH_EXT_TOOLBAR,
    .queue = &menu::MenuManagerClass::USEREXTPRGTBQ,
    .load = &menu::MenuManagerClass::LoadExtProgToolbar,
    .typeCode = kExtProgToolbarType,
    .threadNumber = &GV::THREAD_TOOLBAR2,
};

}  // namespace

bool ShowsExtProgToolbar(std::string_view value) {
  // Looked at as a byte: a first character outside ASCII is neither blank nor 0.
  return !value.empty() && value.front() != korv::kBlank && value.front() != '0';
}

ToolbarWin2Window::ToolbarWin2Window(korv::Window& window, ToolbarState& state, korv::ToolbarClass& toolbar)
    : ToolbarWindow(kExtProgToolbarKind, window, state, toolbar) {}

// The level decides whether the toolbar opens: "1" gives LEVEL_BENIGN, while "0", "01" or an empty
// value gives LEVEL_FATAL.
std::int32_t ToolbarWin2Window::StartLevel() {
  const std::string value = korv::IniFile::Read(GV::USERINI.str(), kPreferenceSection, kShowExtProgToolbarKey,
                                                kShowExtProgToolbarDefault);
  return ShowsExtProgToolbar(value) ? korv::LEVEL_BENIGN : korv::LEVEL_FATAL;
}

std::int32_t ToolbarWin2Window::TakeWindowEvent() {
  // The base class handles every event first, and its level is returned unchanged, even for the
  // close event.
  const std::int32_t level = ToolbarWindow::TakeWindowEvent();
  if (EventCode() == EVT_CLOSE_EXT_TOOLBAR) window_.PostClose();
  return level;
}

void ToolbarWin2Window::ButtonAccepted(const menu::ToolbarRow& row) {
  const std::string_view program = row.PROGEXE.clip();
  // A row without a program has nothing for the shell to open.
  if (program.empty()) return;
  DRXAPI_SHELLEXECUTE2(window_.Id(), program);
}

void ToolbarWin2() {
  // The manager holds references to the state, window and toolbar, so it is declared last and
  // destroyed first.
  ToolbarState state;
  std::unique_ptr<korv::Window> window = OpenToolbarWindow(kToolbarWin2Definition);
  korv::ToolbarClass toolbar;
  ToolbarWin2Window manager(*window, state, toolbar);
  GLOBALRESPONSE = manager.Run();
}

}  // namespace toolbar
