#include "platform/runtime/process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#endif
#endif

namespace korv {
namespace {

#ifndef Q_OS_WIN
// The executable `text` names, exactly as written: a path (anything with a
// '/') relative to the current folder or absolute, or else a bare name on
// PATH. Folders and documents are not programs.
std::optional<QString> ExecutableNamedBy(const QString& text) {
  if (text.contains(QLatin1Char('/'))) {
    const QFileInfo file(text);
    if (file.isFile() && file.isExecutable()) {
      // The absolute path keeps QProcess from looking the name up on PATH.
      return file.absoluteFilePath();
    }
    return std::nullopt;
  }
  const QString found = QStandardPaths::findExecutable(text);
  if (found.isEmpty()) {
    return std::nullopt;
  }
  return found;
}
#endif

}  // namespace

bool RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) {
    return false;
  }
  QStringList list;
  list.reserve(static_cast<qsizetype>(arguments.size()));
  for (const std::string& argument : arguments) {
    list << QString::fromStdString(argument);
  }
  return QProcess::startDetached(QString::fromStdString(program), list);
}

bool ShellOpen(const std::string& text) {
  if (text.empty()) {
    return false;
  }
#ifdef Q_OS_WIN
  const std::wstring file = QString::fromStdString(text).toStdWString();
  const HINSTANCE result =
      ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success as a value above 32.
  return reinterpret_cast<INT_PTR>(result) > 32;
#else
  const QString qtext = QString::fromStdString(text);
  if (const std::optional<QString> program = ExecutableNamedBy(qtext)) {
    return QProcess::startDetached(*program, {});
  }
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    return false;
  }
  return QProcess::startDetached(opener, {qtext});
#endif
}

std::optional<std::string> FindProgram(const std::string& name) {
  if (name.empty()) {
    return std::nullopt;
  }
  const QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
  if (found.isEmpty()) {
    return std::nullopt;
  }
  return found.toStdString();
}

}  // namespace korv
