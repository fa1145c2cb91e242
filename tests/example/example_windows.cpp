/*
 * Runs two windows on two runtime threads. RunExample runs the frame on the calling thread, and
 * the frame, once open, starts a second thread whose procedure runs the tool window. Each manager
 * fills its window in Init through BuildFrame or BuildToolWindow, opens it, and then answers
 * events by control number. When the frame is asked to close, it first posts a close event to the
 * tool thread and waits for that thread to end, using the thread number it kept from the start.
 */
#include "example_windows.h"

#include "platform/classes/window_manager.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/view.h"
#include "platform/runtime/window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace korv::example {
namespace {

// The frame's size and status zones, in window units.
constexpr std::int32_t kFrameWidth = 309;
constexpr std::int32_t kFrameHeight = 191;
constexpr std::int32_t kDateZoneWidth = 90;
constexpr std::int32_t kUserZoneWidth = 52;

// Tool window layout: buttons start right of the panel and step by one button,
// each two units wider than the step, so neighbours overlap a little.
constexpr std::int32_t kButtonX = 6;
constexpr std::int32_t kButtonStep = 22;
// The buttons are 22 units high and the panel ends at 21, so one unit stays free below the
// buttons.
constexpr std::int32_t kToolHeight = 23;

constexpr std::size_t kToolStackSize = 1024 * 1024;
// The frame waits this long for the tool window's thread to end; a user still
// reading one of its message boxes should not keep the program from ending.
constexpr std::chrono::seconds kToolEndWait{10};

// Day and month are padded to two digits: 5 March 2024 gives "05.03.2024". That is ten characters
// and a terminator, within the 16 of the buffer, and snprintf would cut a longer text rather than
// overrun it.
std::string DateText(Date date) {
  const std::chrono::year_month_day day{date};
  char text[16];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(day.day()),
                static_cast<unsigned>(day.month()), static_cast<int>(day.year()));
  return text;
}

// An unset USER and an empty one both give "user", so the status zone is not left blank.
std::string UserName() {
  const char* user = std::getenv("USER");
  return user && *user ? user : "user";
}

class ToolWindowManager final : public WindowManager {
 public:
  std::int32_t Init() override {
    // Any level but LEVEL_BENIGN goes straight back to the caller, and the window is then neither
    // filled nor opened.
    if (std::int32_t level = WindowManager::Init(); level != LEVEL_BENIGN) return level;
    BuildToolWindow(window_);
    WindowManager::Open(window_, nullptr);
    return LEVEL_BENIGN;
  }

  std::int32_t TakeFieldEvent() override {
    const ControlNumber field = Field();
    // With three buttons this accepts the numbers 2 to 4; the panel, number 1, falls outside.
    // Every event still goes on to the base class afterwards.
    if (field >= kFirstToolButton &&
        field < kFirstToolButton + static_cast<ControlNumber>(kToolButtons.size())) {
      Message(ToolButtonMessage(field, CurrentThreadNumber()), "Tool window", MessageIcon::Information);
    }
    return WindowManager::TakeFieldEvent();
  }

 private:
  Window window_{WindowKind::Tool};
};

class FrameManager final : public WindowManager {
 public:
  std::int32_t Init() override {
    if (std::int32_t level = WindowManager::Init(); level != LEVEL_BENIGN) return level;
    BuildFrame(window_);
    // The class name is required here: this class overrides Open() without arguments, which hides
    // the base overload that takes a window.
    WindowManager::Open(window_, nullptr);
    return LEVEL_BENIGN;
  }

  void Open() override {
    WindowManager::Open();
    // The number is stored before the message box appears, because its text names the thread and
    // TakeWindowEvent needs it to close the tool window.
    toolThread_ = StartThread(&RunToolWindow, kToolStackSize);
    Message("The frame runs on runtime thread " + std::to_string(CurrentThreadNumber()) +
                ", the tool window on thread " + std::to_string(toolThread_) + ".",
            kFrameCaption, MessageIcon::Information);
  }

  std::int32_t TakeFieldEvent() override {
    switch (Field()) {
      case kSayHelloItem:
        Message("Hello from the runtime example.", "Say hello", MessageIcon::Information);
        break;
      case kExitItem:
        window_.PostClose();
        break;
      // Tile, Cascade and Arrange icons end up here without work of their own, since BuildFrame
      // gave them standard actions.
      default:
        break;
    }
    return WindowManager::TakeFieldEvent();
  }

  std::int32_t TakeWindowEvent() override {
    const bool closing = EventCode() == EVENT_CLOSEWINDOW || EventCode() == EVENT_CLOSEDOWN;
    if (closing && toolThread_ != 0) {
      // The tool window goes first, so it is never left standing without its frame.
      Post(EVENT_CLOSEWINDOW, toolThread_);
      // The result is not looked at: after ten seconds the frame closes even if the tool thread is
      // still running.
      WaitForThreadEnd(toolThread_, kToolEndWait);
      // Two different events count as closing and both may arrive. Zero makes the second one skip
      // the post and the wait.
      toolThread_ = 0;
    }
    return WindowManager::TakeWindowEvent();
  }

 private:
  Window window_{WindowKind::Frame};
  // 0 while there is no tool thread to close: before Open and after the first closing event.
  ThreadNumber toolThread_ = 0;
};

}  // namespace

std::string ResourceFolder() { return KORV_EXAMPLE_RESOURCES; }

void BuildFrame(Window& frame) {
  frame.SetCaption(kFrameCaption);
  frame.SetIcon("~korvalin");
  frame.SetWallpaper("~wallpaper");
  frame.SetSize(kFrameWidth, kFrameHeight);
  frame.SetStatusZones({-1, kDateZoneWidth, kUserZoneWidth});
  // Status zones are numbered from 1, in the order of the widths above.
  frame.SetStatusText(1, "Ready");
  frame.SetStatusText(2, DateText(Today()));
  frame.SetStatusText(3, UserName());

  struct MenuEntry {
    ControlNumber number;
    ControlType type;
    ControlNumber parent;
    const char* text;
    StandardAction action;
  };
  // Controls are created in the order of the rows, so each menu stands before the items that name
  // it as their parent.
  const MenuEntry entries[] = {
      {kFileMenu, ControlType::Menu, 0, "&File", StandardAction::None},
      {kSayHelloItem, ControlType::Item, kFileMenu, "Say &hello\u2026", StandardAction::None},
      {kFileSeparator, ControlType::Item, kFileMenu, "", StandardAction::None},
      {kExitItem, ControlType::Item, kFileMenu, "E&xit", StandardAction::None},
      {kWindowMenu, ControlType::Menu, 0, "&Window", StandardAction::None},
      {kTileItem, ControlType::Item, kWindowMenu, "&Tile", StandardAction::Tile},
      {kCascadeItem, ControlType::Item, kWindowMenu, "&Cascade", StandardAction::Cascade},
      {kArrangeIconsItem, ControlType::Item, kWindowMenu, "&Arrange icons", StandardAction::ArrangeIcons},
  };
  for (const MenuEntry& entry : entries) {
    frame.CreateControl(entry.type, entry.number, entry.parent);
    frame.SetControlText(entry.number, entry.text);
    frame.SetStandardAction(entry.number, entry.action);
    if (entry.number == kFileSeparator) frame.SetSeparator(entry.number, true);
    frame.ShowControl(entry.number);
  }
}

void BuildToolWindow(Window& tool) {
  const auto buttons = static_cast<std::int32_t>(kToolButtons.size());
  tool.SetCaption("Tools");
  // For three buttons the width is 6 + 3 * 22 = 72. The buttons start at 6, 28 and 50, and each is
  // 24 wide, so the first reaches to 30, two units into the second.
  tool.SetSize(kButtonX + buttons * kButtonStep, kToolHeight);
  tool.SetDock(DockState::Top);
  tool.CreateControl(ControlType::Panel, kToolPanel);
  tool.SetControlRect(kToolPanel, Rect{1, 1, 4, 20});
  tool.ShowControl(kToolPanel);
  for (std::int32_t i = 0; i < buttons; ++i) {
    const ControlNumber number = kFirstToolButton + i;
    tool.CreateControl(ControlType::Button, number);
    tool.SetControlRect(number, Rect{kButtonX + i * kButtonStep, 0, kButtonStep + 2, kButtonStep});
    tool.SetButtonIcon(number, kToolButtons[i].icon);
    tool.SetButtonFlat(number, true);
    tool.SetTooltip(number, kToolButtons[i].name);
    tool.ShowControl(number);
  }
}

std::string ToolButtonMessage(ControlNumber button, ThreadNumber thread) {
  // A number below the first button wraps to a huge index, so the single comparison below covers
  // both ends: 2 gives "Contacts", 4 gives "Reports", and 1 or 5 gives "?".
  const auto index = static_cast<std::size_t>(button - kFirstToolButton);
  const char* name = index < kToolButtons.size() ? kToolButtons[index].name : "?";
  return std::string("You clicked \"") + name + "\". The tool window's runtime thread " +
         std::to_string(thread) + " shows this box.";
}

void RunToolWindow() {
  // The manager lives on the stack of the tool thread, so its window is created, run and destroyed
  // on that one thread.
  ToolWindowManager manager;
  manager.Run();
}

int RunExample() {
  if (!ViewIsInteractive()) {
    // Its windows wait for a person; without a display nobody could ever close them.
    std::fprintf(stderr, "platform_example: no display: start it on a desktop or under xvfb-run\n");
    return EXIT_FAILURE;
  }
  // Set before the manager runs, because BuildFrame refers to the icon and the wallpaper by name.
  SetResourceFolder(ResourceFolder());
  SetHelpFile("example_help.html");
  FrameManager manager;
  manager.Run();
  return 0;
}

}  // namespace korv::example
