// MainMenuWindow: the window manager that runs the application frame.
//
// Init names the frame on the error manager, opens the frame with its
// start-up look (caption ending in " [Wait, initializing...]", the
// initialising text in status zone 1, the user id in zone 3), publishes the
// frame's thread in GV::THREAD_MAINFRAME and shows or hides the tab bar.
// Open, at the open-window event, loads the menus and the user's toolbar
// definitions, starts the frame timer at one tick a second and shows the busy
// cursor until the first tick. Ask keeps the timer running and puts the date
// in zone 2 before the accept loop; TakeFieldEvent runs the module procedure
// of a chosen menu item; Kill takes the thread number back.
//
// Every step runs on the frame's thread, the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/frame_state.h"
#include "frame/function_finder.h"
#include "modules/qdsub1/command_line_group.h"
#include "platform/classes/toolbar_class.h"
#include "platform/classes/window_manager.h"

namespace korv {
class Window;
}

namespace frame {

inline constexpr const char* kCaptionPrefix = "KORVALIN PRO - ";
inline constexpr const char* kInitializingSuffix = " [Wait, initializing...]";
inline constexpr const char* kInitializingText = "*** System initializing, please wait........";
inline constexpr const char* kProcedureName = "MainMenu";

inline constexpr int kProgressZone = 1;
inline constexpr int kDateZone = 2;
inline constexpr int kUserZone = 3;

// Runtime properties the frame sets.
inline constexpr std::int32_t PROP_FRAME_STYLE = 0x7A4C;       // 1 on the frame, as on the toolbar windows
inline constexpr std::int32_t PROP_TABBAR = 0x7900;            // 1 shows the tab bar
inline constexpr std::int32_t PROP_TABBAR_SETTING_1 = 0x7901;  // 0 when the tab bar is shown
inline constexpr std::int32_t PROP_TABBAR_SETTING_2 = 0x7902;  // 2 when the tab bar is shown
inline constexpr std::int32_t PROP_APP_FONT_NAME = 0x7C24;     // "Tahoma"
inline constexpr std::int32_t PROP_APP_STARTING = 0x7C26;      // 255 until the first tick, then 0
inline constexpr const char* kApplicationFont = "Tahoma";
inline constexpr std::int64_t kStartingUp = 255;

// The frame timer: one tick a second; Ask restarts it outside 1..100.
inline constexpr std::int32_t kFrameTimer = 100;
inline constexpr std::int32_t kShortestTimer = 1;
inline constexpr std::int32_t kLongestTimer = 100;

// GV::TABBARVISIBLE of a user who wants the tab bar.
inline constexpr std::int16_t kTabBarWanted = 1;
inline constexpr std::int16_t kFrameSystemPosition = 7;
inline constexpr const char* kMenuType = "SM1";
inline constexpr std::int16_t kFrameOpenedProcedure = 43;  // of QDTX

class MainMenuWindow : public korv::WindowManager {
 public:
  MainMenuWindow(korv::Window& frame, FrameState& state, qdsub1::COMMANDLINEGROUP& group,
                 korv::ToolbarClass& toolbar)
      : frame_(frame), state_(state), group_(group), toolbar_(toolbar) {}

  void Ask() override;
  std::int32_t Init() override;
  std::int32_t Kill() override;
  void Open() override;
  std::int32_t TakeFieldEvent() override;
  std::int32_t TakeWindowEvent() override;

 private:
  // The frame's timer duties (frame_timer.cpp).
  void Tick();
  void FirstTickStartup();
  void StartToolbars();
  void ReadEmailInterval();

  korv::Window& frame_;
  FrameState& state_;
  qdsub1::COMMANDLINEGROUP& group_;
  korv::ToolbarClass& toolbar_;
  // "Find Function…" and "Customize Toolbar…" of the frame's menus.
  FunctionFinder finder_;

 public:
  const FunctionFinder& Finder() const { return finder_; }
};

// The frame's caption while it starts: the prefix, the company name without
// its trailing blanks and the initialising suffix.
std::string StartupCaption(std::string_view companyName);

}  // namespace frame
