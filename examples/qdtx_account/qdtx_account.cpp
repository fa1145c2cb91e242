// QDTX with the user's own account functions:
//   111  Change Password: a dialog on a thread of its own asks for the old
//        password and the new one twice, applies the installation's rule,
//        checks the old one and stores the new one's Argon2id hash through
//        the data module.
//   112  Log Off: closes the main window the way its close box does, so the
//        log-in window comes back.
//   450  About: the version, the installation folder, the database, and the
//        modules the launcher loaded (with their interface versions) or could
//        not load (with the reason).
// Every other procedure is the launcher's stand-in procedure of QDTX
// (modules/sdk/standin.h), so the send-mail job, the menu's Exit and the
// rest behave exactly as with the launcher's own QDTX.
#include "account_windows.h"

#include "modules/qddf/gv.h"
#include "modules/sdk/module_abi.h"
#include "modules/sdk/standin.h"
#include "platform/runtime/event.h"
#include "platform/runtime/thread.h"

#include <chrono>
#include <stdexcept>

KORV_MODULE_DEFINE(KORV_MODULE_NAME)

namespace {

constexpr std::int16_t kChangePassword = 111;
constexpr std::int16_t kLogOff = 112;
constexpr std::int16_t kAbout = 450;

// How long KILL and Log Off wait for the module's windows to close.
constexpr std::chrono::milliseconds kWindowCloseDeadline{5000};

void LogOff() {
  // The next user must not find the last one's windows: they close first.
  qdtx_account::CloseAllWindows(kWindowCloseDeadline);
  if (const korv::ThreadNumber frame = GV::THREAD_MAINFRAME.load(); frame != 0) {
    korv::Post(korv::EVENT_CLOSEWINDOW, frame);
  }
}

}  // namespace

static void ModuleInit(korv::ErrorClass* errors, korv::INIClass* settings) {
  korv::standin::Init(errors, settings);
}

static void ModuleKill() {
  const bool closed = qdtx_account::CloseAllWindows(kWindowCloseDeadline);
  korv::standin::Kill();
  if (!closed) throw std::runtime_error("a window of the module did not close in time");
}

static void ModuleEntry(const char* first, const char* second, std::int16_t procedure) {
  switch (procedure) {
    case kChangePassword:
      qdtx_account::StartWindowThread(&qdtx_account::RunChangePasswordWindow);
      return;
    case kLogOff:
      LogOff();
      return;
    case kAbout:
      qdtx_account::StartWindowThread(&qdtx_account::RunAboutWindow);
      return;
    default:
      korv::standin::Entry(first, second, procedure);
  }
}
