// The process main thread's part of the launcher: it chooses the view, runs
// the program body on runtime thread 1 and, with the Qt view, the Qt event
// loop on the main thread until the body's thread has ended.
//
// Call RunApplication from main and do all start-up work inside `body`. The
// order in which static objects of different files are built is not defined,
// so nothing may rely on a static object of another file being built before
// its own, nor on the runtime threads, the view or the QApplication existing
// while static objects are built or destroyed.
#pragma once

#include <functional>

namespace korv {

enum class ViewChoice {
  Automatic,   // the Qt view when a display is there, otherwise headless
  Headless,    // never draw (a command-line job), even with a display
  Unattended,  // as Automatic, but no message box waits for a person (a
               // command-line job): it goes to standard error with its default answer
};

// True when a display is there for the Qt view: DISPLAY or WAYLAND_DISPLAY is
// set, or QT_QPA_PLATFORM names a platform (such as offscreen).
bool DisplayAvailable();

// Installs the chosen view, starts `body` on runtime thread 1 with an 8 MiB
// stack and returns its result once its thread has ended. With the Qt view the
// main thread runs the Qt event loop meanwhile; headless it only waits.
//
// `beside`, when given, runs on a thread of its own while Qt starts, after
// the font configuration is read (with the Qt view), when the system's
// loader is mostly done loading Qt's plugins. It must not use Qt, the view or
// the runtime threads; nobody waits for it before the body starts, and
// RunApplication waits for it before it returns.
int RunApplication(int argc, char** argv, std::function<int()> body,
                   ViewChoice choice = ViewChoice::Automatic, std::function<void()> beside = {});

}  // namespace korv
