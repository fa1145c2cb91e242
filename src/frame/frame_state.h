// The frame's state: one set per opening of the frame, held by MainMenu and
// shared by every step of its window manager. All of it is used on the
// frame's thread only, the main thread.
#pragma once

#include <cstdint>

#include "modules/qdsub1/toolbar_group.h"
#include "platform/core/fixed_text.h"

namespace frame {

// Seven day names of 9 characters each, blank-padded, Sunday first.
inline constexpr const char* kDayNames = "Sunday   Monday   Tuesday  WednesdayThursday Friday   Saturday ";

struct FrameState {
  korv::FixedText<63> DayNames = kDayNames;
  korv::FixedText<1> EmailCheckCode;    // last code read from the user's settings
  std::int32_t EmailCheckInterval = 0;  // hundredths of a second; 0: no automatic check
  std::int32_t LastEmailCheck = 0;      // time-of-day clock at the last e-mail check
  std::uint8_t StartupDone = 0;         // set by the first timer tick
  qdsub1::TOOLBARGROUP Toolbar1Dock{};  // saved dock state of the user toolbar
  qdsub1::TOOLBARGROUP Toolbar2Dock{};  // saved dock state of the external-program toolbar
};

}  // namespace frame
