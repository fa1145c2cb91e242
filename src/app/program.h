// The program body: between the start-up and the exit steps.
#pragma once

namespace app {

// Runs on runtime thread 1 between the start-up and the exit steps: brings the
// service objects and the twelve modules up, runs LoginAndRun, and takes them
// down again. Returns the process's exit status.
int ProgramBody();

// Asked to end from outside (a signal, the session ending): closes the
// innermost window of the program body's thread — the log-in window or the
// frame — the normal way, and no further log-in window opens. Only posts
// events, so it may run on any thread.
void CloseDown();

}  // namespace app
