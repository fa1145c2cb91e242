// ToolbarWindow: what the user toolbar (ToolbarWin1Window) and the
// external-program toolbar (ToolbarWin2Window) have in common. Each is a
// small tool window beside the frame, holding a narrow panel at its left edge
// and one flat button per row of its queue in MenuManager, placed left to
// right; it docks on the frame's edges or floats, and comes back where its
// user left it.
//
// Life of one toolbar, all of it on the toolbar's own runtime thread:
//   Init   names the toolbar on the error manager, opens its window
//          (a derived toolbar may switch itself off here with level 3)
//   Open   builds the buttons, restores the saved dock state and position
//   events a move sets the width back to the buttons' width; the refresh
//          event reloads the queue and rebuilds the buttons from the first
//          button number; an accepted button is handed to ButtonAccepted
//   Kill   saves dock state and position and takes back the thread number
//
// Invariant between rebuilds: the buttons hold the control numbers
// FirstButtonFeq..LastButtonFeq, one per queue row in queue order, and each
// row's BTNFEQ names its button. While there is no button LastButtonFeq
// equals FirstButtonFeq and no control of that number exists.
//
// Threads: the toolbar's thread is the only one that writes its queue once
// the frame has loaded it (the reload and the BTNFEQ updates); other threads
// may read the queue meanwhile, through its lock, which is never held while
// the toolbar waits or yields.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "menu/menu_manager.h"
#include "modules/qdsub1/toolbar_group.h"
#include "platform/classes/toolbar_class.h"
#include "platform/classes/window_manager.h"
#include "platform/runtime/window.h"

namespace toolbar {

// Runtime property set to 1 on the toolbar windows before they are shown, as
// the frame sets it on itself.
inline constexpr std::int32_t PROP_TOOLBAR_STYLE = 0x7A4C;

// The panel at the left edge of both window definitions; the buttons follow it.
inline constexpr korv::ControlNumber kPanelControl = 1;
// x of the first button, right of the panel, and y of every button.
inline constexpr std::int16_t kFirstButtonX = 6;
inline constexpr std::int16_t kButtonY = 0;
// A saved x or y is used only if it lies this far inside the frame's width or height.
inline constexpr std::int32_t kInsideFrameMargin = 5;
// The toolbar every other dock state falls back to.
inline constexpr korv::DockState kDefaultDock = korv::DockState::Top;

// The local state of one running toolbar, shared by its window-manager steps.
struct ToolbarState {
  std::int16_t ButtonX = 0;             // x of the next button
  std::int16_t ButtonY = 0;             // y of every button
  std::int16_t ButtonStep = 0;          // distance between buttons, and their height
  std::int16_t ToolbarWidth = 0;        // window width to keep after a move
  std::int32_t FirstButtonFeq = 0;      // control number of the first button
  std::int32_t LastButtonFeq = 0;       // of the last button made; FirstButtonFeq while none
  std::int32_t NextButtonFeq = 0;       // for the next button
  std::int32_t RowNo = 0;               // row of the button-building loop
  qdsub1::TOOLBARGROUP TOOLBARGROUP{};  // dock state exchanged with the user's settings
};

// What sets one toolbar apart from the other.
struct ToolbarKind {
  const char* procedureName;   // on the error manager
  std::int16_t toolbarNumber;  // 1 or 2, for the dock store
  std::int16_t buttonStep;     // 22 or 21
  std::int16_t buttonOverlap;  // a button's width beyond the step
  std::int32_t refreshEvent;   // rebuilds the buttons
  menu::QueueRef<menu::ToolbarRow> menu::MenuManagerClass::*queue;
  void (menu::MenuManagerClass::*load)(const korv::FixedText<15>&, const korv::FixedText<3>&);
  const char* typeCode;                     // of the user's records, for `load`
  std::atomic<std::int32_t>* threadNumber;  // GV::THREAD_TOOLBAR1 or 2
};

class ToolbarWindow : public korv::WindowManager {
 public:
  ToolbarWindow(const ToolbarKind& kind, korv::Window& window, ToolbarState& state,
                korv::ToolbarClass& toolbar)
      : window_(window), kind_(kind), state_(state), toolbar_(toolbar) {}

  std::int32_t Init() override;
  std::int32_t Kill() override;
  void Open() override;
  std::int32_t TakeFieldEvent() override;
  std::int32_t TakeWindowEvent() override;

  // One button per queue row from the current state, numbered from
  // NextButtonFeq and placed from ButtonX on.
  void CreateToolbarButtons();

 protected:
  // Between the window manager's start and the window's opening: a level
  // other than 0 keeps the window closed and ends the toolbar.
  virtual std::int32_t StartLevel() { return korv::LEVEL_BENIGN; }
  // The user pressed the button of `row` (a copy; the queue is not locked).
  virtual void ButtonAccepted(const menu::ToolbarRow& row) = 0;

  korv::Window& window_;

 private:
  void RebuildButtons();

  const ToolbarKind& kind_;
  ToolbarState& state_;
  korv::ToolbarClass& toolbar_;
};

// Applies a saved dock group to a toolbar window: a number that is no
// korv::DockState docks it at the top (kDefaultDock); x is used when it is
// above 0 and x + 5 is less than the frame's width, y when it is 0 or more
// and y + 5 is less than the frame's height; otherwise the window keeps its
// place.
void RestoreDockAndPosition(korv::Window& window, const qdsub1::TOOLBARGROUP& group, std::int32_t frameWidth,
                            std::int32_t frameHeight);

// The toolbar window of definition `name` (resources/windows/NAME.json). A
// program whose resources are damaged still gets a working toolbar, made
// as the definition describes it; the reason goes to standard error.
std::unique_ptr<korv::Window> OpenToolbarWindow(const std::string& name);

}  // namespace toolbar
