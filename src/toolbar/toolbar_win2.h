// The external-program toolbar: one flat button per row of USEREXTPRGTBQ,
// the programs, documents and addresses the user keeps at hand. A button
// asks the operating system's shell to open the row's program text, on the
// toolbar's own thread. The toolbar opens only when the user's INI file
// switches it on (UserPreference / ShowExtProgToolbar).
//
// ToolbarWin2 is the thread procedure the frame starts on its first tick and
// again on EVT_RESTART_EXT_TOOLBAR; the frame publishes the thread's number
// in GV::THREAD_TOOLBAR2. EVT_REFRESH_EXT_TOOLBAR posted to it reloads the
// toolbar, EVT_CLOSE_EXT_TOOLBAR closes it the normal way, saving its place.
#pragma once

#include <string_view>

#include "toolbar/toolbar_window.h"

namespace toolbar {

inline constexpr const char* kToolbarWin2Definition = "p17";  // P17$WINDOW
inline constexpr const char* kToolbarWin2Name = "ToolbarWin2";
inline constexpr std::int16_t kExtProgToolbar = 2;
inline constexpr std::int16_t kExtProgButtonStep = 21;
inline constexpr std::int16_t kExtProgButtonOverlap = 1;
inline constexpr const char* kExtProgToolbarType = "KV4";

// The user's switch for the toolbar: only its first character counts, and a
// blank or "0" there (a missing or empty entry among them) keeps it closed.
inline constexpr const char* kPreferenceSection = "UserPreference";
inline constexpr const char* kShowExtProgToolbarKey = "ShowExtProgToolbar";
inline constexpr const char* kShowExtProgToolbarDefault = "0";

class ToolbarWin2Window final : public ToolbarWindow {
 public:
  ToolbarWin2Window(korv::Window& window, ToolbarState& state, korv::ToolbarClass& toolbar);

  std::int32_t TakeWindowEvent() override;

 protected:
  std::int32_t StartLevel() override;
  void ButtonAccepted(const menu::ToolbarRow& row) override;
};

// Whether the user's ShowExtProgToolbar value opens the toolbar: its first
// character is there and is neither a blank nor the digit 0.
bool ShowsExtProgToolbar(std::string_view value);

// Thread procedure: runs the external-program toolbar for the life of its
// window (or ends at once when it is switched off) and leaves the run's
// response in GLOBALRESPONSE.
void ToolbarWin2();

}  // namespace toolbar
