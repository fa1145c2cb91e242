// The program body: between the start-up and the exit steps.
#pragma once

namespace app {

// Runs on runtime thread 1 between the start-up and the exit steps: brings the
// service objects and the twelve modules up, runs LoginAndRun, and takes them
// down again. Returns the process's exit status.
int ProgramBody();


}  // namespace app
