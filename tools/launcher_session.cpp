/*
 * Brings up the process-wide state that the menu builder works on and takes it down again. Open
 * reads the settings, adopts the thread, installs a view, constructs MenuManager and opens the
 * frame, in that order, before it tests the database files. BuildMenus can then run repeatedly on
 * the same frame, and the destructor releases everything.
 */
#include "tools/launcher_session.h"

#include "frame/function_finder.h"
#include "menu/menu_manager.h"
#include "modules/qddf/file.h"
#include "modules/qddf/gv.h"
#include "modules/qddf/installation.h"
#include "modules/qddf/result.h"
#include "platform/runtime/headless_view.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/view.h"
#include "tools/installation_layout.h"

namespace korvadmin {
namespace fs = std::filesystem;

std::unique_ptr<LauncherSession> LauncherSession::Open(const fs::path& installation, Outcome& outcome) {
  std::error_code error;
  const fs::path folder = fs::absolute(installation, error).lexically_normal();
  if (error || !fs::is_regular_file(folder / kSystemIniName, error)) {
    outcome = Outcome::Fail(ExitStatus::InstallationState,
                            "no installation at " + folder.string() + " (no " + kSystemIniName + ")");
    return nullptr;
  }
  qddf::SetInstallationFolder(folder.string());
  if (const std::int32_t result = GV::CSYSTEM.INIT(); result != qddf::kOk) {
    outcome =
        Outcome::Fail(ExitStatus::InstallationState, "cannot read " + (folder / kSystemIniName).string() +
                                                         ": " + std::string(qddf::Describe(result)));
    return nullptr;
  }
  // From here on a failed return destroys the session, and its destructor undoes the steps below;
  // the returns above come before any of them.
  std::unique_ptr<LauncherSession> session(new LauncherSession());
  session->folder_ = folder;
  // Kept because BuildMenus replaces SysDataPath for a while and needs the original to put back.
  session->dataPath_ = GV::CSYSTEM.SysDataPath.str();
  korv::AdoptCurrentThread();
  korv::InstallView(std::make_shared<korv::HeadlessView>());
  menu::MenuManager.Construct();
  session->frame_.SetStatusZones({-1, 90, 52});
  session->frame_.Open();
  // A file that cannot be opened shows as failed reads, as in the launcher;
  // a database that is not there is said at once instead.
  menu::MenuManager.OpenFiles();
  if (!qddf::SYSCONF().IsOpen() || !qddf::SYSDEF().IsOpen()) {
    outcome =
        Outcome::Fail(ExitStatus::InstallationState, "cannot open the database " + qddf::DatabaseFile() +
                                                         ": " + qddf::SYSCONF().ErrorText());
    return nullptr;
  }
  outcome = Outcome::Success();
  return session;
}

LauncherSession::~LauncherSession() {
  // The frame closes while its view and runtime thread are still in place; those two go last.
  frame_.Close();
  menu::MenuManager.Destruct();
  menu::MenuManager.SYSTEMSELECTED = {};
  qddf::CloseThreadFiles();
  GV::CSYSTEM.SysUserId.clear();
  korv::InstallView(nullptr);
  korv::ReleaseCurrentThread();
}

void LauncherSession::BuildMenus(std::int16_t system, const std::string& userId,
                                 const std::string& dataPath) {
  GV::CSYSTEM.SysUserId = userId;
  GV::CSYSTEM.SysDataPath = dataPath;
  // Clears the controls of an earlier build, which would otherwise stay beside the new ones.
  frame_.DestroyControls(1, frame_.HighestControl());
  menu::MenuManager.OpenFiles();
  menu::MenuManager.SYSTEMSELECTED = {};
  menu::MenuManager.SYSTEMSELECTED[0] = system;
  menu::MenuManager.BuildMenus(frame_, "SM1", static_cast<std::int32_t>(menu::kSystemSelectedEntries),
                               menu::MenuManager.SYSTEMSELECTED);
  // The entries the launcher adds to every frame's menus of its own.
  frame::FunctionFinder finder;
  finder.MenusBuilt(frame_);
  // The given path may be a temporary folder that its caller soon deletes, so the installation's
  // own is restored. SysUserId stays set until the next build or the end of the session.
  GV::CSYSTEM.SysDataPath = dataPath_;
}

}  // namespace korvadmin
