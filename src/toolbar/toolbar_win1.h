// The user toolbar: one flat button per row of USERTOOLBARQ, the functions
// the user put on their toolbar (or the default toolbar). A button runs the
// menu program behind it, found in ITEMQ by its program id, through the
// module dispatcher, on the toolbar's own thread; the toolbar takes its next
// event when the module procedure returns.
//
// ToolbarWin1 is the thread procedure the frame starts on its first tick;
// the frame publishes the thread's number in GV::THREAD_TOOLBAR1, and
// EVT_REFRESH_USER_TOOLBAR posted to it reloads the toolbar.
#pragma once

#include "toolbar/toolbar_window.h"

namespace toolbar {

inline constexpr const char* kToolbarWin1Definition = "p13";  // P13$WINDOW
inline constexpr const char* kToolbarWin1Name = "ToolbarWin1";
inline constexpr std::int16_t kUserToolbar = 1;
inline constexpr std::int16_t kUserButtonStep = 22;
inline constexpr std::int16_t kUserButtonOverlap = 2;
inline constexpr const char* kUserToolbarType = "KV2";

class ToolbarWin1Window final : public ToolbarWindow {
 public:
  ToolbarWin1Window(korv::Window& window, ToolbarState& state, korv::ToolbarClass& toolbar);

 protected:
  void ButtonAccepted(const menu::ToolbarRow& row) override;
};

// Thread procedure: runs the user toolbar for the life of its window and
// leaves the run's response in GLOBALRESPONSE.
void ToolbarWin1();

}  // namespace toolbar
