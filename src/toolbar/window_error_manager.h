// The error manager the launcher's own windows, the frame and its toolbars,
// name themselves on. The program's start-up steps hand it over once, before
// the first log-in opens the frame and the frame starts the toolbars; the
// windows live below the program's services and cannot reach them
// themselves. Without one the windows run all the same and name themselves
// nowhere.
#pragma once

namespace korv {
class ErrorClass;
}

namespace toolbar {

void SetWindowErrorManager(korv::ErrorClass* errors);
korv::ErrorClass* WindowErrorManager();

}  // namespace toolbar
