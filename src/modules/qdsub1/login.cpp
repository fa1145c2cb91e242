/*
 * Runs a log-in either through a window or as a single check without one, depending on the program
 * name. The window route first makes sure that a window can be shown, then lets LoginWindow run
 * and report its result. The job route hands the values to CheckLogin, makes the user current on
 * success, and writes some of the refusals to standard error.
 */
#include "modules/qdsub1/login.h"

#include <cstdio>
#include <string>

#include "modules/qddf/installation.h"
#include "modules/qdsub1/login_check_p.h"
#include "modules/qdsub1/login_window_p.h"
#include "modules/qdsub1/service_journal_p.h"
#include "platform/core/text.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/window.h"
#include "platform/runtime/window_definition.h"

namespace qdsub1 {
namespace {

constexpr const char* kNoDisplayText =
    "no display: the log-in window needs a person at the screen; start with a display, or run a command-line "
    "job";

// Why the log-in failed, which a calling program's log shows (the job says
// "the log-in has said why"): the log-in's output, written plainly.
void Complain(const std::string& text) {
  std::fputs(("Korvalin log-in: " + text + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// Program names are file names, which users and shortcuts spell in any case.
bool IsCommandJob(std::string_view programName) {
  // For example, "KORVALIN.EXE  " loses its trailing blanks, becomes "korvalin.exe" and matches.
  return korv::AsciiLower(korv::ClipRight(programName)) == kCommandJobProgram;
}

// The steps build on one another: display, runtime thread, loaded definition, checked definition.
// A failure returns before the window object exists.
LoginResult RunLoginWindow(const LoginWindow::Primed& primed) {
  if (!korv::ViewIsInteractive()) {
    std::fputs((std::string(kNoDisplayText) + "\n").c_str(), stderr);
    std::fflush(stderr);
    return kLoginNoDisplay;
  }
  if (korv::CurrentRuntimeThread() == nullptr) {
    Complain("the log-in window can only be run on a runtime thread");
    return kLoginFailed;
  }
  korv::DefinitionResult definition = korv::LoadWindowDefinition(std::string(kLoginWindowDefinition));
  if (!definition.window) {
    Complain(definition.error);
    return kLoginFailed;
  }
  if (const std::string wrong = CheckLoginDefinition(*definition.window); !wrong.empty()) {
    Complain(wrong);
    return kLoginFailed;
  }
  // The definition is a local declared earlier, so it outlives the manager built from it.
  LoginWindow manager(*definition.window, primed);
  manager.Run();
  return manager.Result();
}

}  // namespace

LoginResult LOGIN(std::string_view title, std::string_view programName, std::string_view userId,
                  std::string_view password, std::string_view companyCode) {
  JournalService("LOGIN", {{"program", korv::ClipRight(programName)}, {"user", korv::ClipRight(userId)}});
  if (!IsCommandJob(programName)) return RunLoginWindow({title, userId, password, companyCode});

  const LoginCheck check = CheckLogin(userId, password, companyCode);
  if (check.result == kLoggedIn) {
    // Reached only when the whole check has passed, so a refused job never gets as far as setting
    // the current user.
    MakeCurrent(check);
  } else if (check.result == kLoginFailed) {
    // An unknown user, wrong password or unknown company writes nothing here; the caller learns of
    // it from the result alone.
    Complain(check.reason);
  } else if (check.result == kLoginPasswordTooLong) {
    Complain("the password is longer than " + std::to_string(qddf::kMaxPasswordBytes) +
             " bytes, the most a log-in takes; it was refused, not cut");
  }
  return check.result;
}

}  // namespace qdsub1
