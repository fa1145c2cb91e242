// The user events that the application modules post to the frame and to the
// two toolbar windows, by the thread numbers published in GV::THREAD_MAINFRAME,
// GV::THREAD_TOOLBAR1 and GV::THREAD_TOOLBAR2. The launcher itself posts none
// of them.
#pragma once

#include <cstdint>

namespace toolbar {

// To the user toolbar: reload the user's toolbar list and rebuild its buttons.
inline constexpr std::int32_t EVT_REFRESH_USER_TOOLBAR = 1187;
// To the external-program toolbar: reload the user's programs and rebuild its buttons.
inline constexpr std::int32_t EVT_REFRESH_EXT_TOOLBAR = 1188;
// To the frame: start the external-program toolbar again.
inline constexpr std::int32_t EVT_RESTART_EXT_TOOLBAR = 1192;
// To the external-program toolbar: close, saving where it is.
inline constexpr std::int32_t EVT_CLOSE_EXT_TOOLBAR = 1193;
// To the frame: run the frame timer again at one tick a second.
inline constexpr std::int32_t EVT_RESUME_FRAME_TIMER = 1194;

}  // namespace toolbar
