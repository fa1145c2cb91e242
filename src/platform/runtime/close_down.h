// Asking the launcher to end from outside: SIGTERM, SIGHUP or SIGINT, or the
// user's desktop session ending, become one call of the program's close-down
// handler, which closes the windows the normal way (so the toolbars save where
// they stood, files are closed and the modules shut down in order).
//
// One handler for the process. It runs at most once, on the thread that
// noticed the request (the signal watcher's, or the GUI thread at session
// end), so it may only post events. Before it runs, every message box open or
// asked for from then on takes its cancel answer (View::CloseDownRequested):
// a box waiting for a person would otherwise keep its thread, and the close,
// waiting for ever. A second signal while the launcher is
// already closing ends the process at once: the user insists.
#pragma once

#include <functional>

namespace korv {

void SetCloseDownHandler(std::function<void()> handler);
// Any thread. Runs the handler the first time; later calls do nothing.
void RequestCloseDown();
bool ClosingDown();
// Lets a test program ask for a close-down once per test, not once per process.
void ForgetCloseDownForTesting();

// Blocks SIGTERM, SIGHUP and SIGINT in the calling thread and watches for them
// on a thread of its own. Call it first thing in main, before any other thread
// starts, so that every thread inherits the mask and none is killed by them.
void WatchTerminationSignals();

}  // namespace korv
