#include "app/home_folder.h"

#include "modules/qddf/installation.h"
#include "platform/runtime/command_line.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace app {

bool IsInstallation(const std::string& folder) {
  return QFileInfo(QDir(QString::fromStdString(folder)).filePath("korvalin.ini")).isFile();
}

std::optional<HomeFolder> ChooseHomeFolder(const korv::CommandLine& commandLine, const std::string& programDir) {
  auto absolute = [](const QString& path) { return QDir(path).absolutePath().toStdString(); };
  if (auto given = commandLine.Find("home"); given && !given->empty()) {
    return HomeFolder{absolute(QString::fromStdString(*given)), false};
  }
  if (const char* environment = std::getenv("KORVALIN_HOME"); environment && *environment) {
    return HomeFolder{absolute(QString::fromLocal8Bit(environment)), false};
  }
  const std::string demo = absolute(QString::fromStdString(programDir) + "/../demo");
  if (IsInstallation(demo)) return HomeFolder{demo, true};
  if (const std::string personal = qddf::PersonalInstallationFolder(); !personal.empty() && IsInstallation(personal)) {
    return HomeFolder{personal, false};
  }
  return std::nullopt;
}

}  // namespace app
