// The runtime example: an application frame with a run-time menu, a
// wallpaper and three status zones, a tool window of three buttons owned by a
// second runtime thread, and message boxes from both threads. It shows the
// platform's windows the way the launcher uses them, and the view tests run it.
#pragma once

#include "platform/runtime/event.h"

#include <array>
#include <string>

namespace korv {
class Window;
}

namespace korv::example {

// The frame's menu bar.
inline constexpr ControlNumber kFileMenu = 1;
inline constexpr ControlNumber kSayHelloItem = 2;
inline constexpr ControlNumber kFileSeparator = 3;
inline constexpr ControlNumber kExitItem = 4;
inline constexpr ControlNumber kWindowMenu = 5;
inline constexpr ControlNumber kTileItem = 6;
inline constexpr ControlNumber kCascadeItem = 7;
inline constexpr ControlNumber kArrangeIconsItem = 8;

// The tool window: a narrow panel at its left edge, then one button per entry of kToolButtons.
inline constexpr ControlNumber kToolPanel = 1;
inline constexpr ControlNumber kFirstToolButton = 2;

struct ToolButton {
  const char* name;  // also its tooltip
  const char* icon;
};
inline constexpr std::array<ToolButton, 3> kToolButtons = {{
    {"Contacts", "~contacts"},
    {"Calendar", "~calendar"},
    {"Reports", "~reports"},
}};

inline constexpr const char* kFrameCaption = "Runtime example";

// The example's icons, wallpaper and help file.
std::string ResourceFolder();

// Fill a frame / tool window model as the example shows it.
void BuildFrame(Window& frame);
void BuildToolWindow(Window& tool);

// The text of the message box a tool button shows on the tool window's thread.
std::string ToolButtonMessage(ControlNumber button, ThreadNumber thread);

// The tool window's procedure, for a thread of its own: runs until it is asked to close.
void RunToolWindow();

// The program body: opens the frame, starts the tool window's thread, greets the
// user and runs until the frame is closed; then closes the tool window. Returns 0,
// or EXIT_FAILURE at once when there is no display to show the windows on.
int RunExample();

}  // namespace korv::example
