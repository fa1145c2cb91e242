#include "app/program.h"

#include "app/net_trace.h"
#include "app/services.h"
#include "modules/loader/module_loader.h"
#include "modules/qddf/qddf.h"
#include "platform/classes/error_class.h"
#include "platform/classes/fuzzy_class.h"
#include "platform/classes/ini_class.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/window.h"

namespace app {

int ProgramBody() {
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
  modules.LoadFeatureModules();
  modules.InitAll(&AppErrorManager(), &AppSettings());

  LoginAndRun();

  AppSettings().Flush();
  modules.KillAll();
  NetCloseCallBackWindow();
  WriteClosingBanner();
  AppSettings().Kill();
  AppMatcher().Kill();
  return 0;
}

}  // namespace app
