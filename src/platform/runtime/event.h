// Events of the window runtime: what a window's accept loop takes, one at a
// time. A field event names the control it is about; a window event names
// control 0.
#pragma once

#include <cstdint>

namespace korv {

using ThreadNumber = std::int32_t;   // runtime thread number, the first is 1; 0 = none
using WindowId = std::int32_t;       // process-unique window identity; 0 = none
using ControlNumber = std::int32_t;  // control number within a window; 0 = the window (menu bar)

// Field events.
inline constexpr std::int32_t EVENT_ACCEPTED =
    0x01;  // a button pressed, a menu item chosen, an entry completed, a list row opened
inline constexpr std::int32_t EVENT_CHANGED =
    0x02;  // the user changed the text of an entry that reports its edits
inline constexpr std::int32_t EVENT_NEWSELECTION = 0x03;  // the user moved a list's selection

// Window events.
inline constexpr std::int32_t EVENT_OPENWINDOW = 0x201;  // the window has just been opened
inline constexpr std::int32_t EVENT_CLOSEWINDOW =
    0x202;                                          // asked to close: close box, Alt+F4, Escape, or posted
inline constexpr std::int32_t EVENT_TIMER = 0x203;  // the window's timer period has passed
inline constexpr std::int32_t EVENT_MOVED = 0x204;  // moved by the user, docked or undocked
inline constexpr std::int32_t EVENT_SIZED = 0x205;  // resized by the user
inline constexpr std::int32_t EVENT_CLOSEDOWN = 0x206;  // the process is asked to end (signal, session end)

// Application events are numbered from here on; modules post them to thread numbers.
inline constexpr std::int32_t EVENT_USER = 0x400;

struct Event {
  std::int32_t code = 0;
  WindowId window = 0;        // 0: whichever window of the thread is innermost when it is taken
  ControlNumber control = 0;  // field events only

  bool IsFieldEvent() const { return control != 0; }
};

}  // namespace korv
