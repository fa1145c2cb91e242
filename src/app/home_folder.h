// Which installation the launcher works on: the folder given as home=DIR, or
// in the environment variable KORVALIN_HOME, or else the demo installation
// that `make run` creates beside the build ("demo" next to the bin folder),
// or else the user's own (~/.local/share/korvalin, see
// qddf::PersonalInstallationFolder) when it holds one.
#pragma once

#include <optional>
#include <string>

namespace korv {
class CommandLine;
}

namespace app {

struct HomeFolder {
  std::string path;     // absolute
  bool isDemo = false;  // chosen because nothing was given
  bool given = false;   // named by home= or KORVALIN_HOME
};

// nullopt when nothing was given and neither default holds an installation; a folder
// that was given is returned whether or not it holds one (InstallationProblem says).
std::optional<HomeFolder> ChooseHomeFolder(const korv::CommandLine& commandLine,
                                           const std::string& programDir);

// Empty when `folder` holds an installation (its korvalin.ini, a regular
// file); else why it does not, for a message that names the folder. Looks
// only at the folder's entries: nothing is opened or written.
std::string InstallationProblem(const std::string& folder);

// True when `folder` holds an installation.
bool IsInstallation(const std::string& folder);

}  // namespace app
