#include "app/program.h"

#include "app/app_log.h"
#include "app/login_and_run.h"
#include "app/net_trace.h"
#include "app/services.h"
#include "dispatcher/dispatcher.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/qddf.h"
#include "modules/qdsub1/qdsub1.h"
#include "platform/classes/error_class.h"
#include "platform/classes/fuzzy_class.h"
#include "platform/classes/ini_class.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "toolbar/window_error_manager.h"

#include <atomic>
#include <cstdio>
#include "platform/runtime/window.h"

namespace app {
namespace {

std::atomic<korv::ThreadNumber> gBodyThread{0};

}  // namespace

void CloseDown() {
  const korv::ThreadNumber frame = GV::THREAD_MAINFRAME.load();
  const korv::ThreadNumber thread = frame != 0 ? frame : gBodyThread.load();
  // Every window of the thread closes, innermost first: a window a module
  // opened over the frame (its accept loop nested in the frame's) would
  // otherwise take the one close and leave the frame open. The close for the
  // thread itself goes to the window that opens next there, if one still
  // does (the frame of a job that was starting up).
  if (const std::shared_ptr<korv::RuntimeThread> target = korv::FindThread(thread)) {
    target->PostToEachWindow(korv::EVENT_CLOSEWINDOW);
  }
  korv::Post(korv::EVENT_CLOSEWINDOW, thread);
}

int ProgramBody() {
  gBodyThread = korv::CurrentThreadNumber();
  korv::SetHelpFile(kHelpFile);
  AppErrorManager().Init(korv::ThreadErrorStatus());
  AppMatcher().Init();
  AppMatcher().SetOption(korv::FuzzyClass::OPTION_CASE_INSENSITIVE, 1);
  AppMatcher().SetOption(korv::FuzzyClass::OPTION_WHOLE_WORDS, 0);
  AppSettings().Init(kProductKey, korv::INIClass::KIND_REGISTRY, korv::INIClass::ROOT_CURRENT_USER);
  WriteStartBanner();

  // The splash stays on screen while the modules start.
  korv::Window& splash = SplashWindow();
  splash.Open();
  splash.Show();
  splash.Display();

  korv::ModuleLoader& modules = Modules();
  modules.RegisterLinked("QDDF", &QDDF, &QDDF_INIT, &QDDF_KILL);
  modules.RegisterLinked("QDSUB1", &QDSUB1, &QDSUB1_INIT, &QDSUB1_KILL);
  modules.LoadFeatureModules();
  modules.InitAll(&AppErrorManager(), &AppSettings());
  SetDispatchTable(&modules);
  toolbar::SetWindowErrorManager(&AppErrorManager());

  const RunOutcome outcome = LoginAndRun();

  // The modules' settings reach the store now; what could not be written is
  // said, not passed over as saved.
  if (!AppSettings().Flush()) {
    qCWarning(lcApp, "korvapp: some of the modules' settings could not be saved to the settings store");
  }
  toolbar::SetWindowErrorManager(nullptr);
  SetDispatchTable(nullptr);
  modules.KillAll();
  NetCloseCallBackWindow();
  WriteClosingBanner();
  AppSettings().Kill();
  AppMatcher().Kill();
  return static_cast<int>(outcome);
}

}  // namespace app
