/*
 * Picks one folder by trying the sources in falling priority and stopping at the first that
 * answers. Explicitly named folders are returned unchecked, so the caller must run
 * InstallationProblem on them; the two defaults must pass it first.
 */
#include "app/home_folder.h"

#include "modules/qddf/installation.h"
#include "platform/runtime/command_line.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace app {

std::string InstallationProblem(const std::string& folder) {
  const QFileInfo info(QString::fromStdString(folder));
  if (!info.exists()) return "the folder does not exist";
  if (!info.isDir()) return "it is not a folder";
  const QFileInfo ini(QDir(info.filePath()).filePath("korvalin.ini"));
  // exists() follows links and is false for a dangling one; isSymLink() sends that case on to the
  // "not a regular file" answer.
  if (!ini.exists() && !ini.isSymLink()) return "it holds no korvalin.ini";
  if (!ini.isFile()) return "its korvalin.ini is not a regular file";
  return {};
}

bool IsInstallation(const std::string& folder) { return InstallationProblem(folder).empty(); }

std::optional<HomeFolder> ChooseHomeFolder(const korv::CommandLine& commandLine,
                                           const std::string& programDir) {
  auto absolute = [](const QString& path) { return QDir(path).absolutePath().toStdString(); };
  // An empty home= counts as not given and falls through to the environment.
  if (auto given = commandLine.Find("home"); given && !given->empty()) {
    return HomeFolder{.path = absolute(QString::fromStdString(*given)), .given = true};
  }
  if (const char* environment = std::getenv("KORVALIN_HOME"); environment && *environment) {
    return HomeFolder{.path = absolute(QString::fromLocal8Bit(environment)), .given = true};
  }
  // With programDir /x/build/bin this gives /x/build/demo, as absolutePath() also removes the
  // "..".
  const std::string demo = absolute(QString::fromStdString(programDir) + "/../demo");
  if (IsInstallation(demo)) return HomeFolder{.path = demo, .isDemo = true};
  if (const std::string personal = qddf::PersonalInstallationFolder();
      !personal.empty() && IsInstallation(personal)) {
    return HomeFolder{.path = personal};
  }
  return std::nullopt;
}

}  // namespace app
