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
  std::string path;        // absolute
  bool isDemo = false;     // chosen because nothing was given
};

// nullopt when nothing was given and neither default holds an installation; a folder
// that was given is returned whether or not it exists (opening it reports).
std::optional<HomeFolder> ChooseHomeFolder(const korv::CommandLine& commandLine, const std::string& programDir);

// True when `folder` holds an installation (its korvalin.ini).
bool IsInstallation(const std::string& folder);

}  // namespace app
