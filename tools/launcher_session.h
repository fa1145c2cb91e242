// korvadmin working on an installation the way the launcher does: korvalin.ini
// read by the data module's system object (data folder, database), the
// calling thread made a runtime thread with the headless view, MenuManager
// constructed and a frame window open for the menu builder to fill. Nothing
// is shown and no module is started; the frame is never drawn.
//
// One session at a time, on the thread that made it; it undoes all of that
// when it ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/runtime/window.h"
#include "tools/exit_status.h"

namespace korvadmin {

class LauncherSession {
 public:
  // Opens the installation in `folder`; nullptr with `outcome` saying why.
  static std::unique_ptr<LauncherSession> Open(const std::filesystem::path& folder, Outcome& outcome);
  ~LauncherSession();
  LauncherSession(const LauncherSession&) = delete;
  LauncherSession& operator=(const LauncherSession&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  // The data folder as korvalin.ini names it, ending in a separator, as the
  // launcher keeps it in SysDataPath.
  const std::string& DataPath() const { return dataPath_; }
  korv::Window& Frame() { return frame_; }

  // Loads the menu definitions of system position `system` and builds the
  // frame's menu bar from them, as the frame's open step does, for `userId`
  // (its menu language) with `dataPath` as the data folder.
  void BuildMenus(std::int16_t system, const std::string& userId, const std::string& dataPath);

 private:
  LauncherSession() = default;
  std::filesystem::path folder_;
  std::string dataPath_;
  korv::Window frame_{korv::WindowKind::Frame};
};

}  // namespace korvadmin
