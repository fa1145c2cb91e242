// The application-wide service objects, one each for the process, shared by
// every thread and handed to every module: the error manager, the fuzzy
// matcher, the settings object, and the start-up (splash) window.
//
// They are made by StartupSteps on the main thread before the program body
// runs and destroyed by ExitSteps after it, in the orders below, so nothing
// depends on the order in which separate files' static objects are built.
#pragma once

#include <string>

namespace korv {
class ErrorClass;
class FuzzyClass;
class INIClass;
class ModuleLoader;
class Window;
}  // namespace korv

namespace app {

// The registry key the settings object keeps its values under.
inline constexpr const char* kProductKey = "Software\\Vrim Software\\Korvalin";
inline constexpr const char* kHelpFile = "MIRW.HLP";

korv::ErrorClass& AppErrorManager();
korv::FuzzyClass& AppMatcher();
korv::INIClass& AppSettings();
korv::Window& SplashWindow();
// The table of the twelve application modules.
korv::ModuleLoader& Modules();

// Before the program body, in this order: the menu progress window's unit
// (blank ProgressText, prepare the progress window, blank OsVersionText), then
// the main unit (prepare the splash window, construct MenuManager, the
// matcher, the error manager, the settings object). Every runtime thread gets
// its own error status.
void StartupSteps();
// After the program body: destroy the settings object and the error manager,
// MenuManager's Destruct, release the splash window, then release the
// progress window.
void ExitSteps();

}  // namespace app
