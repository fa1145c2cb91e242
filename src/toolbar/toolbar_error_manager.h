// The error manager the toolbar windows name themselves on. The program's
// start-up steps hand it over once, before the frame starts the toolbars;
// the toolbars live below the program's services and cannot reach them
// themselves. Without one the toolbars run all the same and name themselves
// nowhere.
#pragma once

namespace korv {
class ErrorClass;
}

namespace toolbar {

void SetToolbarErrorManager(korv::ErrorClass* errors);
korv::ErrorClass* ToolbarErrorManager();

}  // namespace toolbar
