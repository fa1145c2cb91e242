/*
 * MenusBuilt must run first: it builds the function index and records the control numbers of the
 * two new menu entries. TakeEvent compares accepted controls with those numbers and opens the
 * matching window, which receives the shared index and the user id in its context. The thread
 * numbers kept from opening prevent a second window of the same kind and tell Kill what to close.
 */
#include "frame/function_finder.h"

#include <chrono>

#include "frame/command_palette.h"
#include "frame/customize_toolbar_dialog.h"
#include "menu/accelerator_marks.h"
#include "menu/menu_manager.h"
#include "menu/search_text.h"
#include "modules/qddf/gv.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"

namespace frame {
namespace {

constexpr auto kWindowClose = std::chrono::seconds(5);

// A thread that has ended, or that the close event could not be posted to, is not waited for. The
// wait is bounded, so a window that hangs delays the frame by five seconds at most.
void CloseAndWait(korv::ThreadNumber thread) {
  if (thread == 0 || !korv::IsThreadRunning(thread)) return;
  if (korv::Post(korv::EVENT_CLOSEWINDOW, thread)) korv::WaitForThreadEnd(thread, kWindowClose);
}

}  // namespace

// Returns 0 when neither menu exists. "Window" ends the search at once while "View" is only
// remembered, so "Window" wins even when it comes later in the queue; of several "View" menus the
// first counts.
korv::ControlNumber FunctionFinder::WindowMenu(korv::Window& frame) const {
  // The menus' own names, untranslated: "Window" first, then "View".
  return menu::MenuManager.ITEMQ.Read([&](const menu::ItemQueue& items) {
    korv::ControlNumber view = 0;
    for (const menu::ItemRow& row : items) {
      if (row.MENUTYPE != menu::kMenuTypeMenu || row.ITEMFEQ == 0 ||
          !(row.UPPERLEVELMENUID == menu::kTopLevelParent)) {
        continue;
      }
      if (frame.TypeOf(row.ITEMFEQ) != korv::ControlType::Menu) continue;
      // Marks and case are removed before comparing, so "&Window" matches "window".
      const std::string name = menu::FoldForSearch(menu::RemoveAcceleratorMarks(row.MENUNAMEDEF.clip()));
      if (name == "window") return row.ITEMFEQ;
      if (name == "view" && view == 0) view = row.ITEMFEQ;
    }
    return view;
  });
}

void FunctionFinder::MenusBuilt(korv::Window& frame) {
  frame_ = &frame;
  // Copied beforehand, so the toolbar list is not fetched while ITEMQ is being read.
  const menu::ToolbarQueue toolbarList = menu::MenuManager.TOOLBARQ.Copy();
  // Every row the menus made a control for; the frame checks again that a
  // chosen control is its menu item before it runs anything.
  index_ = menu::MenuManager.ITEMQ.Read([&](const menu::ItemQueue& items) {
    // The index is constant and shared, so the windows' threads can read it without a copy, and it
    // lives until its last holder lets go. It is a snapshot: later changes to the queues do not
    // reach it.
    return std::make_shared<const menu::FunctionIndex>(menu::FunctionIndex::Build(items, toolbarList));
  });

  korv::ControlNumber parent = WindowMenu(frame);
  if (parent == 0) {
    parent = frame.CreateControl(korv::ControlType::Menu, 0, 0);
    frame.SetControlText(parent, korv::Tr("FunctionFinder", kOwnViewMenuText));
    frame.ShowControl(parent);
  }
  // The separator is for a menu that already has entries; a View menu just created above has none
  // and gets no leading line.
  if (!frame.Children(parent).empty()) {
    const korv::ControlNumber line = frame.CreateControl(korv::ControlType::Item, 0, parent);
    frame.SetSeparator(line, true);
    frame.ShowControl(line);
  }
  findEntry_ = frame.CreateControl(korv::ControlType::Item, 0, parent);
  frame.SetControlText(findEntry_, korv::Tr("FunctionFinder", kFindFunctionText));
  frame.SetShortcut(findEntry_, kFindFunctionKeys);
  frame.ShowControl(findEntry_);
  customizeEntry_ = frame.CreateControl(korv::ControlType::Item, 0, parent);
  frame.SetControlText(customizeEntry_, korv::Tr("FunctionFinder", kCustomizeToolbarText));
  frame.ShowControl(customizeEntry_);
}

std::int32_t FunctionFinder::TakeEvent(korv::WindowManager& manager, const korv::Event& event) {
  // Control 0 is ruled out because an entry that was not made also holds 0 and would match.
  if (frame_ == nullptr || event.code != korv::EVENT_ACCEPTED || event.control == 0)
    return korv::LEVEL_BENIGN;
  if (event.control == findEntry_) {
    OpenPalette();
    return korv::LEVEL_NOTIFY;
  }
  if (event.control == customizeEntry_) {
    OpenCustomize();
    return korv::LEVEL_NOTIFY;
  }
  return korv::LEVEL_BENIGN;
}

void FunctionFinder::OpenPalette() {
  // The number of a window the user has closed stays in palette_, so only a thread still running
  // blocks a new one.
  if (palette_ != 0 && korv::IsThreadRunning(palette_)) return;
  PaletteContext context;
  context.index = index_;
  context.frame = frame_->Id();
  context.frameThread = korv::CurrentThreadNumber();
  context.userId = GV::CSYSTEM.SysUserId.get();
  palette_ = StartCommandPalette(std::move(context));
}

void FunctionFinder::OpenCustomize() {
  if (customize_ != 0 && korv::IsThreadRunning(customize_)) return;
  CustomizeContext context;
  context.index = index_;
  context.userId = GV::CSYSTEM.SysUserId.get();
  customize_ = StartCustomizeToolbar(std::move(context));
}

// The windows are closed one after the other, so the waits can add up to ten seconds. Clearing the
// numbers makes a second call do nothing.
void FunctionFinder::Kill() {
  CloseAndWait(palette_);
  CloseAndWait(customize_);
  palette_ = 0;
  customize_ = 0;
}

}  // namespace frame
