// The program body and the log-in driver it hands over to.
#pragma once

namespace app {

// Runs on runtime thread 1 between the start-up and the exit steps: brings the
// service objects and the twelve modules up, runs LoginAndRun, and takes them
// down again. Returns the process's exit status.
int ProgramBody();

// Logs the user in and runs the application until the user has finished.
// Closes the splash window early in its work.
void LoginAndRun();

}  // namespace app
