#include "platform/runtime/process.h"
#include "platform/runtime/translation.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#ifdef Q_OS_WIN
#include <shellapi.h>
#include <windows.h>
#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#endif
#endif

#ifndef Q_OS_WIN
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace korv {
namespace {

struct Reporter {
  std::mutex mutex;  // held while the reporter runs, so clearing it waits for a report under way
  DesktopFailureReporter report;
};

std::atomic<std::size_t> gDesktopOpensUnderWay{0};

Reporter& TheReporter() {
  static Reporter* reporter = new Reporter;  // never destroyed: watcher threads may outlive main
  return *reporter;
}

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

// Why xdg-open gave up, from its documented exit statuses.
std::string XdgOpenFailure(int status) {
  switch (status) {
    case 2:
      return Tr("Desktop", "it does not exist");
    case 3:
      return Tr("Desktop", "no program on this computer is set up to open it");
    default:
      return Tr("Desktop", "the program that opens it reported a failure");
  }
}

// Starts xdg-open for `text` and reports its failure once it ends. xdg-open
// may wait for the program it starts, so the waiting has a thread of its own.
bool OpenWithXdgOpen(const QString& opener, const std::string& text) {
  const std::string program = QFile::encodeName(opener).toStdString();
  std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(text.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
    return false;
  }
  ++gDesktopOpensUnderWay;
  std::thread([child, text] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ReportDesktopFailure(Fill(Tr("Desktop", "open \"%1\""), {text}),
                           XdgOpenFailure(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    }
    --gDesktopOpensUnderWay;
  }).detach();
  return true;
}
#endif

}  // namespace

void SetDesktopFailureReporter(DesktopFailureReporter reporter) {
  Reporter& the = TheReporter();
  std::lock_guard lock(the.mutex);
  the.report = std::move(reporter);
}

void ReportDesktopFailure(const std::string& what, const std::string& why) {
  Reporter& the = TheReporter();
  std::lock_guard lock(the.mutex);
  if (the.report) the.report(what, why);
}

std::size_t DesktopOpensUnderWay() { return gDesktopOpensUnderWay.load(); }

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
  const HINSTANCE result = ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecute reports success as a value above 32.
  return reinterpret_cast<INT_PTR>(result) > 32;
#else
  const QString qtext = QString::fromStdString(text);
  if (const std::optional<QString> program = ExecutableNamedBy(qtext)) {
    return QProcess::startDetached(*program, {});
  }
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    ReportDesktopFailure(Fill(Tr("Desktop", "open \"%1\""), {text}),
                         Tr("Desktop", "xdg-open, which opens things for the desktop, is not installed"));
    return false;
  }
  return OpenWithXdgOpen(opener, text);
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
