/*
 * Keeps the process's shared service objects in one function-local static and hands them out by
 * reference. StartupSteps creates them, the accessors dereference them, and ExitSteps destroys
 * them, so no reference from an accessor may be used after that. The objects are merely
 * constructed here; the program body initialises and shuts them down in between.
 */
#include "app/services.h"

#include "app/app_log.h"
#include "menu/menu_manager.h"
#include "menu/menu_progress.h"
#include "modules/loader/module_loader.h"
#include "platform/classes/error_class.h"
#include "platform/classes/fuzzy_class.h"
#include "platform/classes/ini_class.h"
#include "platform/runtime/process.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/translation.h"
#include "platform/runtime/window.h"
#include "platform/runtime/window_definition.h"

#include <cassert>
#include <cstdio>
#include <memory>

namespace app {
namespace {

struct MainUnit {
  std::unique_ptr<korv::Window> splash;
  std::unique_ptr<korv::FuzzyClass> matcher;
  std::unique_ptr<korv::ErrorClass> errors;
  std::unique_ptr<korv::INIClass> settings;
  std::unique_ptr<korv::ModuleLoader> modules;
};

MainUnit& Unit() {
  static MainUnit unit;
  return unit;
}

// Precondition: the object exists, which holds from its creation in StartupSteps until ExitSteps
// resets it. The assert checks this in builds without NDEBUG.
template <class T>
T& Existing(const std::unique_ptr<T>& object) {
  assert(object && "used between the start-up and the exit steps only");
  return *object;
}

}  // namespace

korv::ErrorClass& AppErrorManager() { return Existing(Unit().errors); }
korv::FuzzyClass& AppMatcher() { return Existing(Unit().matcher); }
korv::INIClass& AppSettings() { return Existing(Unit().settings); }
korv::Window& SplashWindow() { return Existing(Unit().splash); }
korv::ModuleLoader& Modules() { return Existing(Unit().modules); }

void StartupSteps() {
  korv::InstallThreadErrorStatus();

  // A failure here is logged and start-up goes on.
  if (std::string error = menu::PrepareMenuProgressWindow(); !error.empty()) {
    qCWarning(lcApp, "korvapp: %s", error.c_str());
  }

  MainUnit& unit = Unit();
  korv::DefinitionResult splash = korv::LoadWindowDefinition("splash");
  if (!splash.window) {
    // Without its definition the start-up window is an empty one; the program still runs.
    qCWarning(lcApp, "korvapp: %s", splash.error.c_str());
    splash.window = std::make_unique<korv::Window>(korv::WindowKind::Splash);
    splash.window->SetSize(204, 94);
  }
  unit.splash = std::move(splash.window);
  menu::MenuManager.Construct();
  unit.matcher = std::make_unique<korv::FuzzyClass>();
  unit.errors = std::make_unique<korv::ErrorClass>();
  unit.settings = std::make_unique<korv::INIClass>();
  unit.modules = std::make_unique<korv::ModuleLoader>();
  // What the desktop could not open for the user is said in a message of its own thread.
  korv::SetDesktopFailureReporter([](const std::string& what, const std::string& why) {
    // The caller need not wait until the user closes the message. The text is built before the
    // thread starts, so the thread holds no reference to `what` or `why`.
    korv::StartThread(
        [text = korv::Fill(korv::Tr("services", "Korvalin could not %1: %2."), {what, why})] {
          korv::Message(text, "Korvalin", korv::MessageIcon::Warning);
        },
        0);
  });
}

void ExitSteps() {
  // Cleared first, so that no new message thread is started from a failure report while the
  // objects below are being destroyed.
  korv::SetDesktopFailureReporter(nullptr);
  MainUnit& unit = Unit();
  unit.settings.reset();
  unit.errors.reset();
  menu::MenuManager.Destruct();
  unit.splash.reset();
  unit.modules.reset();
  unit.matcher.reset();
  menu::ReleaseMenuProgressWindow();
}

}  // namespace app
