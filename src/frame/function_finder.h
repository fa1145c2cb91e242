// The frame's way to any function: once the menus are made it builds the
// function index and adds "Find Function…" (Ctrl+K, F3) and "Customize
// Toolbar…" to the frame's Window or View menu (a View menu of its own at the
// end of the menu bar when the menus have neither). Choosing them opens the
// command palette or the toolbar dialog, each on a thread of its own; at
// most one of each is open, and both close with the frame.
//
// It takes part in the frame's events as a registered item of the frame's
// window manager, on the frame's thread; it sees the two menu entries'
// events before the frame's own menu handling and takes them.
#pragma once

#include <memory>

#include "menu/function_index.h"
#include "platform/classes/window_manager.h"
#include "platform/runtime/event.h"
#include "platform/runtime/translation.h"

namespace korv {
class Window;
}

namespace frame {

// The entries' texts in English; the frame shows them in the user's language.
inline constexpr const char* kFindFunctionText = KORV_TR_NOOP("FunctionFinder", "&Find Function\u2026");
inline constexpr const char* kFindFunctionKeys = "Ctrl+K; F3";
inline constexpr const char* kCustomizeToolbarText =
    KORV_TR_NOOP("FunctionFinder", "C&ustomize Toolbar\u2026");
inline constexpr const char* kOwnViewMenuText = KORV_TR_NOOP("FunctionFinder", "&View");

class FunctionFinder final : public korv::WindowItem {
 public:
  // After the menus are made and the toolbar list loaded, on the frame's thread.
  void MenusBuilt(korv::Window& frame);

  std::int32_t TakeEvent(korv::WindowManager& manager, const korv::Event& event) override;
  // Closes an open palette or toolbar dialog and waits for it.
  void Kill() override;

  std::shared_ptr<const menu::FunctionIndex> Index() const { return index_; }
  korv::ControlNumber FindFunctionEntry() const { return findEntry_; }
  korv::ControlNumber CustomizeToolbarEntry() const { return customizeEntry_; }
  korv::ThreadNumber PaletteThread() const { return palette_; }
  korv::ThreadNumber CustomizeThread() const { return customize_; }

 private:
  korv::ControlNumber WindowMenu(korv::Window& frame) const;
  void OpenPalette();
  void OpenCustomize();

  korv::Window* frame_ = nullptr;
  std::shared_ptr<const menu::FunctionIndex> index_;
  korv::ControlNumber findEntry_ = 0;
  korv::ControlNumber customizeEntry_ = 0;
  korv::ThreadNumber palette_ = 0;
  korv::ThreadNumber customize_ = 0;
};

}  // namespace frame
